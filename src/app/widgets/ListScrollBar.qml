import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A list's scroll bar: the style's, slimmer and at the window's edge, so that it keeps clear
// of the cards and tiles beside it (they keep 16 px from the edge, all of which the style's
// own bar takes under the pointer). Its thumb widens under the pointer within that width.
ScrollBar {
    id: control
    padding: 1
    contentItem: Item {
        implicitWidth: 8
        implicitHeight: 8
        opacity: 0.0
        Rectangle {
            anchors.right: parent.right
            width: control.interactive && (control.hovered || control.pressed) ? parent.width : parent.width / 2
            height: parent.height
            radius: width / 2
            color: control.pressed ? control.Material.scrollBarPressedColor
                 : control.interactive && control.hovered ? control.Material.scrollBarHoveredColor : control.Material.scrollBarColor
        }
    }
    background: Item {
        implicitWidth: 10
        implicitHeight: 10
        opacity: 0.0
    }
}
