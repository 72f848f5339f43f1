import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The guided setup while nothing is saved: four steps with their buttons.
Rectangle {
    id: root
    property var model
    signal action(string name)

    implicitHeight: column.implicitHeight + 32
    radius: 20
    color: Theme.components.cardBackground
    border.color: Theme.components.cardBorder

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    Layout.fillWidth: true
                    text: root.model.texts.setupTitle
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 18
                    font.weight: 800
                    color: Theme.scheme.onSurface
                }
                Label {
                    Layout.fillWidth: true
                    text: root.model.texts.setupText
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 13
                    color: Theme.scheme.onSurfaceVariant
                }
            }
            Rectangle {
                objectName: "setupCount"
                Layout.alignment: Qt.AlignTop
                implicitWidth: count.implicitWidth + 20
                implicitHeight: 26
                radius: 13
                color: Theme.dark ? Qt.rgba(0.13, 0.34, 0.99, 0.2) : "#EAF0FF"
                Label {
                    id: count
                    anchors.centerIn: parent
                    text: root.model.setupCount
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: 700
                    color: Theme.dark ? "#9DB6FF" : "#2256FD"
                }
            }
        }
        Item { implicitHeight: 12 }
        Repeater {
            model: root.model.setupSteps
            delegate: SetupStep {
                required property var modelData
                required property int index
                objectName: "setupStep" + index
                Layout.fillWidth: true
                step: modelData
                onRun: root.action(modelData.action)
            }
        }
    }
}
