import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The destination card: a dark card in both themes, either asking where to or naming the
// destination with the walk there.
Rectangle {
    id: card
    objectName: "goalCard"
    required property OnTheGoModel model
    readonly property var texts: model.texts
    signal setHome()

    implicitHeight: content.implicitHeight + 32
    radius: 20
    color: "#1B2230"

    ColumnLayout {
        id: content
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8

        Label {
            text: card.model.hasGoal ? card.model.goal.caption : card.texts.destinationMode
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 1.2
            color: "#9FB3C8"
        }

        // Without a destination.
        Label {
            visible: !card.model.hasGoal
            Layout.fillWidth: true
            text: card.texts.question
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.weight: Font.Bold
            color: "white"
        }
        Label {
            visible: !card.model.hasGoal
            Layout.fillWidth: true
            text: card.texts.pitch
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 13
            color: "#C9D4E0"
        }
        Flow {
            visible: !card.model.hasGoal
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8
            Repeater {
                model: KeyedRows { source: card.model.chips }
                delegate: AbstractButton {
                    id: chip
                    required property var modelData
                    objectName: "goalChip_" + chip.modelData.action + (chip.modelData.diva ? "_" + chip.modelData.diva : "")
                    implicitHeight: 34
                    implicitWidth: chipText.implicitWidth + 28
                    background: Rectangle {
                        radius: 17
                        color: chip.down ? "#3A475C" : "#2A3444"
                        border.color: "#44536A"
                    }
                    contentItem: Label {
                        id: chipText
                        text: chip.modelData.label
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                    onClicked: {
                        if (chip.modelData.action === "setHome") card.setHome()
                        else if (chip.modelData.action === "search") card.model.chooseGoalFrom(card)
                        else card.model.chooseChip(chip.modelData.index)
                    }
                }
            }
        }

        // With a destination.
        RowLayout {
            visible: card.model.hasGoal
            Layout.fillWidth: true
            spacing: 4
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "goalName"
                    Layout.fillWidth: true
                    text: card.model.hasGoal ? card.model.goal.name : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: "white"
                }
                Label {
                    objectName: "goalWalk"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: card.model.hasGoal ? card.model.goal.walk : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: "#C9D4E0"
                }
            }
            IconToolButton {
                objectName: "changeGoal"
                HoverTip.text: card.texts.change
                HoverTip.hovered: hovered
                Accessible.name: card.texts.change
                contentItem: MaterialIcon { name: "edit"; size: 20; color: "white" }
                onClicked: card.model.chooseGoalFrom(card)
            }
            IconToolButton {
                objectName: "clearGoal"
                HoverTip.text: card.texts.remove
                HoverTip.hovered: hovered
                Accessible.name: card.texts.remove
                contentItem: MaterialIcon { name: "close"; size: 20; color: "white" }
                onClicked: card.model.clearGoal()
            }
        }
    }
}
