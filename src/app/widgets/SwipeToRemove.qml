import QtQuick
import Kolvane

// A row that can be swiped away from the end edge towards the start only. Behind it a
// coloured box with a delete icon at the end shows; a swipe past 40 % of the width lets
// the row slide out and then reports `removed`. A shorter swipe springs back.
Item {
    id: root
    // The row itself; it fills the width and gives the height.
    default property alias content: slider.data
    property color backgroundColor: Theme.scheme.errorContainer
    property color iconColor: Theme.scheme.onErrorContainer
    property string iconName: "delete_outline"
    property real radius: 0
    // How far the row is swiped (0 or negative).
    readonly property alias offset: slider.x
    readonly property bool swiping: swipe.active
    property bool swipeEnabled: true
    signal removed()

    implicitHeight: slider.childrenRect.height
    readonly property real threshold: width * 0.4

    Rectangle {
        objectName: "swipeBackground"
        anchors.fill: parent
        visible: slider.x < 0
        radius: root.radius
        color: root.backgroundColor
        MaterialIcon {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            name: root.iconName
            color: root.iconColor
        }
    }

    Item {
        id: slider
        width: root.width
        height: root.height
        Behavior on x {
            enabled: !swipe.active
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
    }

    DragHandler {
        id: swipe
        objectName: "swipeHandler"
        enabled: root.swipeEnabled
        target: slider
        yAxis.enabled: false
        xAxis.minimum: -root.width
        xAxis.maximum: 0
        onActiveChanged: {
            if (active) return
            if (slider.x < -root.threshold) {
                slider.x = -root.width
                removeTimer.start()
            } else {
                slider.x = 0
            }
        }
    }
    // Lets the row slide out before it goes.
    Timer {
        id: removeTimer
        interval: 190
        onTriggered: root.removed()
    }
}
