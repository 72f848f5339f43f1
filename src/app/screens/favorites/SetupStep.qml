import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// One setup step: icon box (a check once done), title, subtitle and a tonal button.
ItemDelegate {
    id: root
    property var step
    signal run()

    readonly property color tint: step.done ? "#0B7F52" : "#2256FD"
    implicitHeight: Math.max(64, row.implicitHeight + 20)
    padding: 0
    onClicked: root.run()
    background: Item {
        Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
    }

    contentItem: RowLayout {
        id: row
        spacing: 12
        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 12
            color: Theme.dark ? Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.2)
                              : (root.step.done ? "#E6F4EE" : "#EAF0FF")
            MaterialIcon {
                anchors.centerIn: parent
                name: root.step.done ? "check" : root.step.icon
                size: 22
                color: Theme.dark ? Qt.lighter(root.tint, 1.6) : root.tint
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: root.step.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: 700
                color: Theme.scheme.onSurface
            }
            Label {
                Layout.fillWidth: true
                text: root.step.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.scheme.onSurfaceVariant
            }
        }
        Button {
            objectName: "setupButton"
            Layout.minimumHeight: 44
            text: root.step.button
            flat: false
            highlighted: false
            Material.background: Theme.scheme.secondaryContainer
            Material.foreground: Theme.scheme.onSecondaryContainer
            Material.elevation: 0
            onClicked: root.run()
        }
    }
}
