import QtQuick
import Kolvane

// The direction card's bar from the first stop (small ring) to the destination (large dot).
Item {
    id: root
    property color color
    property color textColor
    implicitHeight: 20

    LineArrowBarPainter {
        x: 7
        width: Math.max(0, root.width - 17)
        height: 8
        anchors.verticalCenter: parent.verticalCenter
        color: root.color
        textColor: root.textColor
    }
    Rectangle {
        width: 14
        height: 14
        radius: 7
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.scheme.surfaceContainerLow
        border.width: 3.5
        border.color: root.color
    }
    Rectangle {
        x: root.width - width
        width: 20
        height: 20
        radius: 10
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.scheme.onSurface
        border.width: 4
        border.color: root.color
    }
}
