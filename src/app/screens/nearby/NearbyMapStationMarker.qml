import QtQuick
import Kolvane

// A station on the nearby map: a disc in its first line's colours with the kind's icon.
// `row` is one entry of NearbyMapModel.stations.
Item {
    id: root
    property var row
    signal tapped()

    width: 30
    height: 30
    Accessible.role: Accessible.Button
    Accessible.name: row ? row.station.name : ""

    // Software rendering has no blur: soft rings a pixel down stand in for the shadow.
    Repeater {
        model: 2
        Rectangle {
            required property int index
            x: -(index + 1)
            y: 1 - (index + 1)
            width: root.width + 2 * (index + 1)
            height: width
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.26 / 2)
        }
    }
    Rectangle {
        objectName: "stationMarkerDisc"
        anchors.fill: parent
        radius: width / 2
        color: root.row ? root.row.fill : "white"
        border.width: 3
        border.color: root.row ? root.row.border : "white"
    }
    MaterialIcon {
        anchors.centerIn: parent
        name: Badges.kindIcon(root.row ? root.row.kind : LineKind.LineKind.other)
        size: 14
        color: root.row ? root.row.icon : "black"
    }
    // The map tells a tap from a drag or a double click that starts here.
    MapTapArea {
        anchors.fill: parent
        anchors.margins: -4
        onTapped: root.tapped()
    }
}
