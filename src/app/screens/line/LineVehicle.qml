import QtQuick
import Kolvane

// An estimated vehicle of the line: its marker inside a pulsing halo.
Item {
    id: root
    property color color
    property int kind: LineKind.LineKind.tram
    property string emoji: ""
    property real size: 28
    property real spread: 7
    property bool shadow: true
    width: size
    height: size
    Pulse {
        anchors.centerIn: parent
        color: root.color
        active: true
        radius: 999
        spread: root.spread
        period: 1600
        VehicleMarker {
            color: root.color
            kind: root.kind
            emoji: root.emoji
            size: root.size
            borderWidth: 2.5
            shadow: root.shadow
            inset: 0.12
        }
    }
}
