import QtQuick
import Kolvane

// The ridden vehicle: a ringed disc with the kind's icon; highlighted it casts a glow and pulses.
Item {
    id: root
    property color color: Theme.brand
    property int kind: LineKind.LineKind.tram
    property real size: 34
    property bool highlighted: false
    readonly property real k: size / 34

    width: size
    height: size

    Pulse {
        anchors.centerIn: parent
        color: root.color
        active: root.highlighted
        radius: 999
        spread: 8
        period: 1600
        Item {
            width: root.size
            height: root.size
            // Software rendering has no blur: widening rings stand in for the shadow.
            Repeater {
                model: root.highlighted ? 3 : 0
                Rectangle {
                    required property int index
                    x: -(index + 1)
                    y: 2 - (index + 1)
                    width: root.size + 2 * (index + 1)
                    height: width
                    radius: width / 2
                    color: Qt.rgba(root.color.r, root.color.g, root.color.b, 0.4 / 3)
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Theme.dark ? "white" : "#0E1430"
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 2 * root.k
                    radius: width / 2
                    color: root.color
                    border.width: 2 * root.k
                    border.color: Theme.dark ? "#0E1430" : "white"
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: Badges.kindIcon(root.kind)
                        size: 16 * root.k
                        color: "white"
                    }
                }
            }
        }
    }
}
