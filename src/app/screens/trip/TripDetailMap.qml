import QtQuick
import QtQuick.Controls
import Kolvane

// The trip's map: its legs as lines, a dot at the start and a pin at the destination,
// fitted once when the screen opens (refreshes leave the camera alone), above the part the
// summary card covers. Without any drawn
// leg, a plain placeholder.
Item {
    id: root
    required property TripDetailModel model
    readonly property bool hasMap: model.mapPoints.length > 0
    readonly property alias mapView: loader.item

    Rectangle {
        objectName: "tripMapPlaceholder"
        anchors.fill: parent
        visible: !root.hasMap
        color: Theme.scheme.surfaceContainerHigh
        MaterialIcon {
            anchors.centerIn: parent
            name: "map_outlined"
            size: 40
            color: Theme.scheme.onSurfaceVariant
        }
    }

    // The credit sits above the part that the summary card covers.
    property real coveredBottom: 0
    Loader {
        id: loader
        anchors.fill: parent
        active: root.hasMap
        sourceComponent: MapView {
            id: map
            objectName: "tripMapView"
            // The background under tiles still loading.
            Rectangle { color: "#E0E0E0" }
            BaseMapTiles { objectName: "baseMapTiles" }
            PolylineLayer { objectName: "tripLines"; lines: root.model.mapLines }
            MarkerLayer {
                objectName: "tripMarkers"
                Rectangle {
                    objectName: "tripStartDot"
                    MapMarker.lat: root.model.mapStart.lat
                    MapMarker.lon: root.model.mapStart.lon
                    width: 22
                    height: 22
                    radius: 11
                    color: "#0B8576"
                    border.width: 3
                    border.color: "white"
                }
                Item {
                    objectName: "tripEndPin"
                    MapMarker.lat: root.model.mapEnd.lat
                    MapMarker.lon: root.model.mapEnd.lon
                    width: 30
                    height: 30
                    MaterialIcon { anchors.fill: parent; name: "location_on_rounded"; size: 30; color: "#2256FD" }
                }
            }
            // Fitted once, to the part the summary card leaves free: as soon as it has its
            // size, before it asks for the tiles of any other place.
            Component.onCompleted: {
                const start = root.model.mapPoints[0]
                map.moveTo(start.lat, start.lon, 14)
                root.model.fitMap(map, 36, root.coveredBottom)
            }
        }
    }
    MapAttribution {
        visible: root.hasMap
        width: parent.width
        height: parent.height - root.coveredBottom
    }
}
