import QtQuick
import QtQuick.Templates as T
import Kolvane

// A round icon button (icon.name gives the icon) with a tooltip.
T.AbstractButton {
    id: root
    property string tooltip
    property real size: 44
    signal tap()

    implicitWidth: size
    implicitHeight: size
    padding: 0
    onClicked: root.tap()
    Accessible.name: tooltip
    HoverTip.text: tooltip
    HoverTip.hovered: hovered

    background: Rectangle {
        radius: width / 2
        color: Theme.components.circleSurface
        border.width: 1
        border.color: Theme.components.circleBorder
        Behavior on color { ColorAnimation { duration: Theme.animationMs } }
        Highlight {
            width: parent.width
            height: parent.height
            clipRadius: width / 2
            pressed: root.pressed
            anchor: root
            active: root.down || root.visualFocus || root.hovered
            color: Theme.components.rippleColor
        }
    }

    contentItem: MaterialIcon {
        name: root.icon.name
        size: 21
        color: Theme.scheme.onSurface
    }
}
