import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kolvane

// A row of a list or a card that opens something, with our highlight (see Highlight): in a
// rounded card it keeps to the card's corners.
ItemDelegate {
    id: control

    background: Rectangle {
        implicitHeight: control.Material.delegateHeight
        color: control.highlighted ? control.Material.listHighlightColor : "transparent"
        Highlight {
            objectName: "listRowHighlight"
            width: parent.width
            height: parent.height
            clip: true
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: control.Material.rippleColor
        }
    }
}
