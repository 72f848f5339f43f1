import QtQuick
import QtQuick.Controls
import Kolvane

// One direction of the line on the base map: the line through its known stops, a marker
// per stop and the estimated vehicles. Fitted once when it is built, that is each time the
// screen switches to the map; later changes leave the camera alone.
Item {
    id: root
    property var model
    readonly property alias mapView: map

    Label {
        objectName: "noMapData"
        visible: !root.model.hasMapData
        anchors.centerIn: parent
        text: root.model.texts.noMapData
        color: Theme.scheme.onSurfaceVariant
    }

    MapView {
        id: map
        objectName: "lineMapView"
        visible: root.model.hasMapData
        anchors.fill: parent
        BaseMapTiles { objectName: "baseMapTiles" }
        PolylineLayer {
            objectName: "lineMapPolyline"
            lines: root.model.mapLines
        }
        MarkerLayer {
            objectName: "lineMapMarkers"
            Repeater {
                // Keyed by station: a swap keeps the markers of the stops both ways share.
                model: KeyedRows {
                    source: root.model.mapStops
                    keyField: "diva"
                }
                Item {
                    id: stop
                    required property var modelData
                    objectName: "lineMapStop-" + modelData.index
                    width: 16
                    height: 16
                    MapMarker.lat: modelData.lat
                    MapMarker.lon: modelData.lon
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.name
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: "white"
                        border.width: 3
                        border.color: root.model.lineColor
                    }
                    HoverTip.text: modelData.name
                    HoverTip.hovered: stopArea.hovered
                    // The map tells a tap from a drag or a double click that starts here.
                    MapTapArea {
                        id: stopArea
                        anchors.fill: parent
                        anchors.margins: -4
                        onTapped: root.model.openStop(stop.modelData.index)
                    }
                }
            }
            // Added after the stops: vehicles lie on top.
            Repeater {
                model: root.model.mapVehicles
                LineVehicle {
                    id: vehicle
                    required property string key
                    required property var modelData
                    objectName: "lineMapVehicle-" + key
                    // A run keeps its marker: a new place glides there.
                    property real lat: modelData.lat
                    property real lon: modelData.lon
                    Behavior on lat { NumberAnimation { duration: 900; easing.type: Easing.InOutQuad } }
                    Behavior on lon { NumberAnimation { duration: 900; easing.type: Easing.InOutQuad } }
                    MapMarker.lat: vehicle.lat
                    MapMarker.lon: vehicle.lon
                    color: root.model.lineColor
                    kind: root.model.kind
                    emoji: modelData.emoji
                    size: modelData.size
                    spread: 8
                    shadow: false
                }
            }
        }
        MapAttribution {}
    }

    Component.onCompleted: if (root.model.hasMapData) map.fitBounds(root.model.mapPoints, 32)
}
