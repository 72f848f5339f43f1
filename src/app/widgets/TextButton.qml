import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kolvane

// A flat text button with our highlight (see Highlight) over the style's shape.
Button {
    id: control
    flat: true

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: control.Material.buttonHeight
        radius: 2
        color: "transparent"
        Highlight {
            width: parent.width
            height: parent.height
            clipRadius: 2
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: control.highlighted ? control.Material.highlightedRippleColor : control.Material.rippleColor
        }
    }
}
