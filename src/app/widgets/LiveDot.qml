import QtQuick
import Kolvane

// A dot with a halo that grows and fades, for anything live.
Item {
    id: root
    property real size: 8
    property color color: Theme.soon
    property real t: phase.t

    implicitWidth: size * 2
    implicitHeight: size * 2

    LoopPhase {
        id: phase
        period: Theme.livePeriodMs
        running: true
    }

    Rectangle {
        objectName: "halo"
        anchors.centerIn: parent
        width: (1 + root.t) * root.size
        height: width
        radius: width / 2
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, (1 - root.t) * 0.35)
    }
    Rectangle {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: root.size / 2
        color: root.color
    }
}
