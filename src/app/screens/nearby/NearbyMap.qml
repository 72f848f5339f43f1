import QtQuick
import QtQuick.Controls
import Kolvane

// The stations around a point on the base map, the user's position when it is a live fix,
// and a station's sheet on a marker's tap.
Item {
    id: root
    property real lat
    property real lon
    property bool located: false
    // Station id → StationMonitorView.
    property var monitors: ({})
    readonly property alias model: nearby
    readonly property alias mapView: map

    NearbyMapModel {
        id: nearby
        lat: root.lat
        lon: root.lon
        located: root.located
        monitors: root.monitors
        map: map
    }

    // A reload after a pan keeps the markers of the stations still around.
    KeyedRows {
        id: stationRows
        source: nearby.stations
        keyField: "diva"
    }

    MapView {
        id: map
        objectName: "nearbyMapView"
        anchors.fill: parent

        BaseMapTiles { objectName: "baseMapTiles" }
        MarkerLayer {
            objectName: "nearbyMarkers"
            Repeater {
                model: stationRows
                NearbyMapStationMarker {
                    required property var modelData
                    objectName: "stationMarker-" + modelData.diva
                    row: modelData
                    MapMarker.lat: modelData.lat
                    MapMarker.lon: modelData.lon
                    onTapped: root.showStation(modelData.station)
                }
            }
            // Added after the stations: it lies on top.
            Loader {
                objectName: "userMarker"
                active: root.located
                MapMarker.lat: root.lat
                MapMarker.lon: root.lon
                sourceComponent: NearbyMapUserMarker {}
            }
        }
        MapAttribution {}
    }

    CircleIconButton {
        objectName: "locateButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 40
        size: 40
        icon.name: "my_location_rounded"
        tooltip: nearby.locateText
        onTap: nearby.locate()
    }

    NearbyMapStationSheet {
        id: sheet
        model: nearby
    }

    function showStation(station) {
        sheet.content = nearby.sheet(station)
        sheet.open()
    }
}
