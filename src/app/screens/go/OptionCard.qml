import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// One departure that can still be caught: countdown box, line, towards, the walk there,
// and with a destination where to get off and what it saves.
AbstractButton {
    id: card
    objectName: "optionCard"
    property var option: ({})
    signal open()

    readonly property bool hasHelp: (option.help || "") !== ""
    implicitHeight: row.implicitHeight + 24
    onClicked: card.open()

    background: Rectangle {
        radius: 16
        color: card.down ? Theme.scheme.surfaceContainerHigh : Theme.scheme.surfaceContainerLow
        border.width: card.hasHelp ? 1.5 : 0
        border.color: "#0B7F52"
    }

    contentItem: Item {
        implicitHeight: row.implicitHeight
        RowLayout {
            id: row
            x: 12
            y: 12
            width: card.width - 24
            spacing: 12

            Pulse {
                Layout.alignment: Qt.AlignTop
                active: card.option.pulse === true
                color: card.option.color || "#0B7F52"
                radius: 12
                spread: 4
                Rectangle {
                    objectName: "countdownBox"
                    width: 58
                    height: 58
                    radius: 12
                    color: Qt.rgba(Qt.color(card.option.color || "#0B7F52").r, Qt.color(card.option.color || "#0B7F52").g,
                                   Qt.color(card.option.color || "#0B7F52").b, 0.14)
                    Column {
                        anchors.centerIn: parent
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: !card.option.now
                            text: card.option.minutes || ""
                            textFormat: Text.PlainText
                            font.pixelSize: 20
                            font.weight: Font.Black
                            color: card.option.color || "#0B7F52"
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: card.option.unit || ""
                            textFormat: Text.PlainText
                            font.pixelSize: card.option.now ? 15 : 11
                            font.weight: Font.Bold
                            color: card.option.color || "#0B7F52"
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    LineBadge { line: card.option.line || ""; kind: card.option.kind !== undefined ? card.option.kind : -1; size: 24 }
                    Label {
                        Layout.fillWidth: true
                        text: card.option.towards || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.scheme.onSurface
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: card.option.detail || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: Theme.scheme.onSurfaceVariant
                }
                Label {
                    visible: (card.option.tight || "") !== ""
                    text: card.option.tight || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: "#B45309"
                }
                Rectangle {
                    visible: card.hasHelp
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    implicitHeight: helpText.implicitHeight + 12
                    radius: 8
                    color: Qt.rgba(0.043, 0.498, 0.322, 0.12)
                    Label {
                        id: helpText
                        x: 8
                        y: 6
                        width: parent.width - 16
                        text: card.option.help || ""
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: "#0B7F52"
                    }
                }
            }
        }
    }
}
