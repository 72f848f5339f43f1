import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The window's floating message, shown from SnackHost. Place it along the bottom edge.
Item {
    id: root
    objectName: "snackBar"
    implicitHeight: card.implicitHeight + 16
    visible: SnackHost.shown || fade.running
    opacity: SnackHost.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { id: fade; duration: 150 } }

    Rectangle {
        id: card
        // Along the bottom of the readable column.
        x: Theme.columnInset(root.width) + 8
        width: Theme.columnWidth(root.width) - 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        implicitHeight: Math.max(48, row.implicitHeight + 12)
        radius: 8
        color: Theme.components.snackBackground

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 6
            spacing: 8
            Label {
                objectName: "snackText"
                Layout.fillWidth: true
                text: SnackHost.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 14
                color: Theme.components.snackText
            }
            Button {
                objectName: "snackAction"
                visible: SnackHost.actionLabel.length > 0
                flat: true
                text: SnackHost.actionLabel
                font.weight: 700
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.components.snackAction
                onClicked: SnackHost.triggerAction()
            }
        }
    }
}
