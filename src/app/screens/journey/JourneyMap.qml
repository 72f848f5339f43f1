import QtQuick
import QtQuick.Controls
import Kolvane

// The ride on the base map: the covered path grey, the path ahead in the line's colour,
// the stops, the exit flag, the user, the other vehicles and the ridden one. Fitted to the
// stops once each time it is shown; later changes redraw the layers only.
Item {
    id: root
    property var picture: ({})
    property color lineColor
    property int kind: LineKind.LineKind.tram
    property string noDataText
    readonly property alias mapView: map
    // The live fix: {lat, lon}, or null.
    property var user: null
    // Keyed by stop and by run: a recompute keeps the markers (a tooltip under the pointer,
    // a vehicle's glide) of what is still there.
    KeyedRows {
        id: stopRows
        source: root.picture.stops || []
        keyField: "key"
    }
    KeyedRows {
        id: vehicleRows
        source: root.picture.vehicles || []
        keyField: "key"
    }

    Label {
        objectName: "noMapData"
        visible: !!root.picture.noData
        anchors.centerIn: parent
        text: root.noDataText
        color: Theme.scheme.onSurfaceVariant
    }

    MapView {
        id: map
        objectName: "rideMapView"
        anchors.fill: parent
        visible: !root.picture.noData

        BaseMapTiles {}
        PolylineLayer {
            objectName: "ridePaths"
            lines: {
                const out = []
                const covered = root.picture.covered || []
                const ahead = root.picture.ahead || []
                if (covered.length >= 2)
                    out.push({ points: covered, color: Theme.dark ? Qt.rgba(1, 1, 1, 0.38) : Qt.rgba(0, 0, 0, 0.26), width: 6 })
                if (ahead.length >= 2)
                    out.push({ points: ahead, color: root.lineColor, width: 6, borderColor: "white", borderWidth: 2 })
                return out
            }
        }
        MarkerLayer {
            objectName: "rideMarkers"
            Repeater {
                model: stopRows
                Rectangle {
                    id: stopMarker
                    required property var modelData
                    objectName: "rideStopMarker"
                    MapMarker.lat: modelData.lat
                    MapMarker.lon: modelData.lon
                    width: modelData.board ? 20 : 14
                    height: width
                    radius: width / 2
                    color: "white"
                    border.width: 3
                    border.color: modelData.ahead ? root.lineColor : Qt.rgba(0, 0, 0, 0.26)
                    HoverHandler { id: hover }
                    HoverTip.text: modelData.name
                    HoverTip.hovered: hover.hovered
                }
            }
            Loader {
                objectName: "rideExitMarker"
                active: !!root.picture.exit
                MapMarker.lat: root.picture.exit ? root.picture.exit.lat : NaN
                MapMarker.lon: root.picture.exit ? root.picture.exit.lon : NaN
                sourceComponent: Rectangle {
                    width: 34
                    height: 34
                    radius: 17
                    color: "#2256FD"
                    border.width: 2
                    border.color: "white"
                    MaterialIcon { anchors.centerIn: parent; name: "flag"; size: 20; color: "white" }
                }
            }
            Loader {
                objectName: "rideUserMarker"
                active: !!root.user
                MapMarker.lat: root.user ? root.user.lat : NaN
                MapMarker.lon: root.user ? root.user.lon : NaN
                sourceComponent: NearbyMapUserMarker {}
            }
            Repeater {
                model: vehicleRows
                VehicleMarker {
                    id: other
                    required property var modelData
                    objectName: "rideOtherVehicle"
                    property real lat: modelData.lat
                    property real lon: modelData.lon
                    Behavior on lat { NumberAnimation { duration: 900; easing.type: Easing.InOutQuad } }
                    Behavior on lon { NumberAnimation { duration: 900; easing.type: Easing.InOutQuad } }
                    MapMarker.lat: other.lat
                    MapMarker.lon: other.lon
                    color: root.lineColor
                    kind: root.kind
                    emoji: modelData.emoji
                    size: modelData.size
                    borderWidth: 2
                    inset: 0.05
                }
            }
            Loader {
                id: riddenMarker
                objectName: "riddenMarker"
                active: !!root.picture.ridden
                // The ridden vehicle glides from place to place (not from nowhere).
                property real lat: root.picture.ridden ? root.picture.ridden.lat : NaN
                property real lon: root.picture.ridden ? root.picture.ridden.lon : NaN
                Behavior on lat { enabled: !isNaN(riddenMarker.lat); NumberAnimation { duration: 900; easing.type: Easing.InOutQuad } }
                Behavior on lon { enabled: !isNaN(riddenMarker.lon); NumberAnimation { duration: 900; easing.type: Easing.InOutQuad } }
                MapMarker.lat: riddenMarker.lat
                MapMarker.lon: riddenMarker.lon
                sourceComponent: JourneyVehicleDot {
                    color: root.lineColor
                    kind: root.kind
                    size: 36
                    highlighted: true
                }
            }
        }
        MapAttribution {}
    }

    // The fit waits in the map component until the view has a size.
    property bool fitted: false
    function fit() {
        if (fitted || !root.picture.known || root.picture.known.length < 2) return
        fitted = true
        map.fitBounds(root.picture.known, 36)
    }
    onPictureChanged: fit()
    Component.onCompleted: fit()
}
