import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kolvane

// A tool button with our highlight (see Highlight) in the style's shape: a small circle
// behind an icon, the whole button behind anything wider.
ToolButton {
    id: control

    background: Highlight {
        implicitWidth: control.Material.touchTarget
        implicitHeight: control.Material.touchTarget
        readonly property bool square: !control.contentItem || control.contentItem.width <= control.contentItem.height
        x: (control.width - width) / 2
        y: (control.height - height) / 2
        clip: !square
        width: square ? control.height / 2 : control.width
        height: square ? control.height / 2 : control.height
        pressed: control.pressed
        anchor: control
        active: control.enabled && (control.down || control.visualFocus || control.hovered)
        color: control.flat && control.highlighted ? control.Material.highlightedRippleColor : control.Material.rippleColor
    }
}
