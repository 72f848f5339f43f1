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
            onClicked: root.run()
            leftPadding: 16
            rightPadding: 16
            background: Rectangle {
                implicitHeight: 44
                radius: 22
                color: Theme.dark ? Qt.rgba(0.13, 0.34, 0.99, 0.2) : "#EAF0FF"
                opacity: parent.down ? 0.7 : 1
            }
            contentItem: Label {
                text: root.step.button
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: 700
                color: Theme.dark ? "#9DB6FF" : "#2256FD"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
