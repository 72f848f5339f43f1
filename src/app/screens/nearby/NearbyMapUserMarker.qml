import QtQuick
import Kolvane

// The user's own position: a blue dot with a white rim and a steady pulse.
Item {
    id: root
    readonly property color blue: "#2E7BFF"
    width: 26
    height: 26

    Pulse {
        anchors.centerIn: parent
        color: root.blue
        active: true
        radius: 999
        spread: 10
        period: 1600
        Item {
            width: 26
            height: 26
            // The glow: widening translucent rings stand in for a blur.
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    anchors.centerIn: parent
                    width: 26 + 2 * (2 + 2 * index)
                    height: width
                    radius: width / 2
                    color: Qt.rgba(root.blue.r, root.blue.g, root.blue.b, 0.4 / 3)
                }
            }
            Rectangle {
                objectName: "userMarkerDot"
                anchors.fill: parent
                radius: width / 2
                color: root.blue
                border.width: 3
                border.color: "white"
            }
        }
    }
}
