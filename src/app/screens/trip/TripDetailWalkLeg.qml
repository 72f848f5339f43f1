import QtQuick
import QtQuick.Controls
import Kolvane

// A walk of a trip: the start row when the trip starts with it, the dotted walk with its
// minutes, the end row when the trip ends with it.
Column {
    id: root
    required property var leg
    signal stopTapped(var diva)

    visible: !leg.hidden

    Loader {
        width: root.width
        active: !!root.leg.first
        visible: active
        sourceComponent: TripDetailStopLine { row: root.leg.first; onTapped: diva => root.stopTapped(diva) }
    }
    Item {
        width: root.width
        height: 40
        FlowLinePainter {
            x: 66
            width: 24
            height: parent.height
            color: Theme.scheme.outline
            lineWidth: 5
            dashed: true
        }
        Row {
            x: 66 + 24 + 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "directions_walk_rounded"
                size: 18
                color: Theme.scheme.onSurfaceVariant
            }
            Label {
                objectName: "walkText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.leg.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: 600
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }
    Loader {
        width: root.width
        active: !!root.leg.last
        visible: active
        sourceComponent: TripDetailStopLine { row: root.leg.last; onTapped: diva => root.stopTapped(diva) }
    }
}
