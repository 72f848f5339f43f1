import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// One place in a list: kind icon, name, lines or second line, distance from a live fix.
// `stations` gives the stations by id (byDiva); when null, a stop place's station comes
// from the application's stations. `location` is the location service (hasFix, lat, lon);
// both may be null.
Item {
    id: root
    property var place
    property var stations: null
    property var location: null
    property Component trailing: null
    signal tap()
    readonly property alias model: tile

    PlaceTileModel {
        id: tile
        place: root.place
        station: root.stations && root.place && root.place.diva !== undefined && root.place.diva !== null
                 ? root.stations.byDiva(root.place.diva) : null
        hasFix: root.location ? !!root.location.hasFix : false
        fixLat: root.location ? root.location.lat : 0
        fixLon: root.location ? root.location.lon : 0
    }

    implicitWidth: 380
    implicitHeight: Math.max(64, content.implicitHeight + 16)

    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.tap()
        Highlight {
            anchors.fill: parent
            clip: true
            pressed: area.pressed
            anchor: area
            active: area.pressed
            color: root.Material.rippleColor
        }
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 16
        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 20
            color: Theme.scheme.secondaryContainer
            MaterialIcon {
                objectName: "placeIcon"
                anchors.centerIn: parent
                name: tile.icon
                size: 22
                color: Theme.scheme.onSecondaryContainer
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                objectName: "placeTitle"
                Layout.fillWidth: true
                text: tile.title
                textFormat: Text.PlainText
                font.weight: 700
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.scheme.onSurface
            }
            LineBadgeRow {
                visible: tile.lines.length > 0
                Layout.topMargin: 5
                Layout.fillWidth: true
                lines: tile.lines
                max: 8
                size: 17
            }
            Label {
                objectName: "placeSubtitle"
                visible: tile.subtitle !== ""
                Layout.fillWidth: true
                text: tile.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.scheme.onSurfaceVariant
            }
        }
        Row {
            visible: tile.distanceText !== "" || root.trailing !== null
            spacing: 4
            Label {
                objectName: "placeDistance"
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.distanceText !== ""
                text: tile.distanceText
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.scheme.onSurfaceVariant
            }
            Loader {
                anchors.verticalCenter: parent.verticalCenter
                active: root.trailing !== null
                sourceComponent: root.trailing
            }
        }
    }
}
