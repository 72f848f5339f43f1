import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The window's floating message, shown from SnackHost. Place it along the bottom edge.
// Every press on its card stays with it; a swipe to the side or down puts it away.
Item {
    id: root
    objectName: "snackBar"
    implicitHeight: card.implicitHeight + 16
    visible: SnackHost.shown || fade.running
    opacity: SnackHost.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { id: fade; duration: 150 } }

    // A new message comes in at its place, not where the one before was swiped to.
    readonly property int serial: SnackHost.serial
    onSerialChanged: swipe.settle()

    Rectangle {
        id: card
        objectName: "snackCard"
        // Along the bottom of the readable column.
        x: Theme.columnInset(root.width) + 8 + swipe.dx
        y: root.height - 8 - height + swipe.dy
        width: Theme.columnWidth(root.width) - 16
        implicitHeight: Math.max(48, row.implicitHeight + 12)
        height: implicitHeight
        radius: 8
        color: Theme.components.snackBackground
        opacity: 1 - Math.min(0.6, Math.max(Math.abs(swipe.dx) / width, swipe.dy / height))

        // Takes every press, drag, wheel turn and hover on the card, so that nothing under
        // the message opens, scrolls or shows its tip. It follows a swipe: far enough to the
        // side or down, the message goes; less, it comes back.
        MouseArea {
            id: swipe
            objectName: "snackSwipe"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            // Where the card is pulled to, from its place.
            property real dx: 0
            property real dy: 0
            property bool animated: true
            property point start
            // 0 until the pull has a direction, then 1 sideways or 2 down.
            property int axis: 0
            readonly property real threshold: 8

            Behavior on dx { enabled: swipe.animated && !swipe.pressed; NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            Behavior on dy { enabled: swipe.animated && !swipe.pressed; NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

            function settle() {
                animated = false
                dx = 0
                dy = 0
                animated = true
            }
            // Measured in the bar's own frame: the card moves under the pointer.
            function pulled(mouse) {
                const p = mapToItem(root, mouse.x, mouse.y)
                return Qt.point(p.x - start.x, p.y - start.y)
            }
            onPressed: mouse => {
                start = mapToItem(root, mouse.x, mouse.y)
                axis = 0
            }
            onPositionChanged: mouse => {
                if (!pressed) return
                const by = pulled(mouse)
                if (axis === 0 && Math.max(Math.abs(by.x), Math.abs(by.y)) >= threshold)
                    axis = Math.abs(by.x) >= Math.abs(by.y) ? 1 : 2
                if (axis === 1) dx = by.x
                else if (axis === 2) dy = Math.max(0, by.y)
            }
            onReleased: {
                const away = (axis === 1 && Math.abs(dx) >= Math.min(96, card.width / 4))
                          || (axis === 2 && dy >= card.height / 2)
                axis = 0
                if (!away) {
                    dx = 0
                    dy = 0
                    return
                }
                // It goes now (its undo with it) and glides on the way it was swiped.
                if (dx !== 0) dx = dx > 0 ? card.width : -card.width
                else dy = card.height + 8
                SnackHost.dismissByUser()
            }
            onCanceled: {
                axis = 0
                dx = 0
                dy = 0
            }
            onWheel: wheel => wheel.accepted = true
        }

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
            TextButton {
                objectName: "snackAction"
                visible: SnackHost.actionLabel.length > 0
                flat: true
                // The keyboard stays with the page: Escape goes on reaching the navigator.
                focusPolicy: Qt.NoFocus
                text: SnackHost.actionLabel
                font.weight: 700
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.components.snackAction
                onClicked: SnackHost.triggerAction()
            }
        }
    }
}
