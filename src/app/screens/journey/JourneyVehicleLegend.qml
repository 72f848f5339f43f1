import QtQuick
import QtQuick.Controls
import Kolvane

// Under the status card: which dot is the ride and how many other vehicles run.
Row {
    id: root
    property color lineColor
    property int kind: LineKind.LineKind.tram
    property string yourRide
    property string countText
    spacing: 8

    JourneyVehicleDot {
        anchors.verticalCenter: parent.verticalCenter
        color: root.lineColor
        kind: root.kind
        size: 20
    }
    Label {
        anchors.verticalCenter: parent.verticalCenter
        text: root.yourRide
        font.weight: 700
        font.pixelSize: 13
        color: Theme.scheme.onSurface
    }
    Item { width: 8; height: 1 }
    VehicleMarker {
        anchors.verticalCenter: parent.verticalCenter
        color: root.lineColor
        kind: root.kind
        size: 16
        borderWidth: 2 * 16 / 22
        inset: 0.05
    }
    Label {
        objectName: "legendCount"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, root.width - x)
        text: root.countText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 13
        color: Theme.scheme.onSurfaceVariant
    }
}
