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
                model: root.model.mapStops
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
                    ToolTip {
                        visible: stopArea.containsMouse
                        contentItem: Label { text: stop.modelData.name; textFormat: Text.PlainText }
                    }
                    MouseArea {
                        id: stopArea
                        anchors.fill: parent
                        anchors.margins: -4
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.model.openStop(stop.modelData.index)
                    }
                }
            }
            // Added after the stops: vehicles lie on top.
            Repeater {
                model: root.model.mapVehicles
                LineVehicle {
                    required property var model
                    objectName: "lineMapVehicle-" + model.key
                    MapMarker.lat: model.value.lat
                    MapMarker.lon: model.value.lon
                    color: root.model.lineColor
                    kind: root.model.kind
                    emoji: model.value.emoji
                    size: model.value.size
                    spread: 8
                    shadow: false
                }
            }
        }
        MapAttribution {}
    }

    Component.onCompleted: if (root.model.hasMapData) map.fitBounds(root.model.mapPoints, 32)
}
