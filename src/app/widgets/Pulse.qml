import QtQuick
import Kolvane

// A halo that grows and fades behind its content while active.
Item {
    id: root
    default property alias content: holder.data
    property color color: Theme.soon
    property bool active: false
    property real radius: 999
    property real spread: 5
    property int period: 1600

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    LoopPhase {
        id: phase
        period: root.period
        running: root.active
        resetOnStop: true
    }
    Rectangle {
        objectName: "pulseHalo"
        visible: root.active
        anchors.centerIn: holder
        width: holder.width + 2 * root.spread * phase.eased
        height: holder.height + 2 * root.spread * phase.eased
        radius: root.radius
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, (1 - phase.eased) * 0.28)
    }
    Item {
        id: holder
        width: childrenRect.width
        height: childrenRect.height
    }
}
