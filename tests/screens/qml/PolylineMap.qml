import QtQuick
import Kolvane

// A line over the base map, as the line and ride maps draw theirs.
Rectangle {
    color: Theme.scheme.surface
    MapView {
        id: map
        objectName: "polylineMap"
        anchors.fill: parent
        BaseMapTiles { objectName: "baseMapTiles" }
        PolylineLayer {
            lines: [
                { points: [{lat: 48.2009, lon: 16.3689}, {lat: 48.2081, lon: 16.3716},
                           {lat: 48.2117, lon: 16.3779}, {lat: 48.2188, lon: 16.3921}],
                  color: "#E20A16", width: 6, borderColor: "white", borderWidth: 2 },
                { points: [{lat: 48.2081, lon: 16.3716}, {lat: 48.2060, lon: 16.3800}],
                  color: "#6B7280", width: 4, dotted: true }
            ]
        }
        MapAttribution {}
    }
    Component.onCompleted: map.fitBounds([{lat: 48.2009, lon: 16.3689}, {lat: 48.2188, lon: 16.3921}], 40)
}
