import QtQuick
import QtQuick.Controls
import Kolvane

// The round swap button of the direction card and the compact bar. Its icon turns half a
// turn per swap and keeps turning the same way.
AbstractButton {
    id: root
    property color color
    property color accent
    property int turns: 0
    property real size: 52
    property real iconSize: 26
    property string tooltip

    implicitWidth: size
    implicitHeight: size
    hoverEnabled: true
    Accessible.name: tooltip
    HoverTip.text: tooltip
    HoverTip.hovered: hovered
    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, Theme.dark ? 0.28 : 0.14)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.accent
            opacity: root.pressed ? 0.12 : root.hovered ? 0.06 : 0
        }
    }
    contentItem: Item {
        MaterialIcon {
            objectName: "swapIcon"
            anchors.centerIn: parent
            name: "swap_horiz_rounded"
            size: root.iconSize
            color: root.accent
            rotation: root.turns * 180
            Behavior on rotation { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }
        }
    }
}
