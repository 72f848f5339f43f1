import QtQuick
import Kolvane

// The compact bar's small route bar.
Item {
    id: root
    property color color
    implicitHeight: 12

    Rectangle {
        x: 4
        width: Math.max(0, root.width - 9)
        height: 4
        radius: 2
        anchors.verticalCenter: parent.verticalCenter
        color: root.color
    }
    Rectangle {
        width: 9
        height: 9
        radius: 4.5
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.scheme.surfaceContainerLow
        border.width: 2.5
        border.color: root.color
    }
    Rectangle {
        x: root.width - width
        width: 11
        height: 11
        radius: 5.5
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.scheme.onSurface
        border.width: 2.5
        border.color: root.color
    }
}
