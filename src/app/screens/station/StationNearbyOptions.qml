import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// Below the live board: lines within walking distance that do not stop here, and the
// three nearest other stations with their own live feed.
ColumnLayout {
    id: root
    objectName: "nearbyOptions"
    property var station
    property bool shown: true
    spacing: 0
    visible: !options.empty

    NearbyOptionsModel {
        id: options
        station: root.station
        shown: root.shown
    }

    SectionHeader {
        objectName: "moreLinesHeader"
        visible: options.groups.length > 0
        Layout.fillWidth: true
        title: options.linesTitle
        trailing: options.nightText !== "" ? nightCount : null
    }
    Rectangle {
        objectName: "moreLinesCard"
        visible: options.groups.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        implicitHeight: rows.implicitHeight
        radius: Theme.components.cardRadius
        color: Theme.components.cardBackground
        border.color: Theme.components.cardBorder
        clip: true
        Column {
            id: rows
            width: parent.width
            Repeater {
                model: options.groups
                delegate: Column {
                    required property var modelData
                    required property int index
                    width: rows.width
                    Rectangle { visible: index > 0; width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
                    ListRow {
                        objectName: "nearbyGroup" + index
                        width: parent.width
                        height: 60
                        onClicked: Navigator.openStation(modelData.station)
                        contentItem: RowLayout {
                            spacing: 8
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    text: modelData.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.weight: 700
                                    font.pixelSize: 14
                                    color: Theme.scheme.onSurface
                                }
                                Label { text: modelData.walkText; font.pixelSize: 12; color: Theme.scheme.onSurfaceVariant }
                            }
                            LineBadgeRow { lines: modelData.lines; max: 4; size: 22 }
                            MaterialIcon { name: "chevron_right"; size: 20; color: Theme.scheme.onSurfaceVariant }
                        }
                    }
                }
            }
        }
    }
    SectionHeader {
        objectName: "stationsNearbyHeader"
        Layout.fillWidth: true
        title: options.stationsTitle
    }
    Repeater {
        model: options.cards
        delegate: StationCard {
            required property var modelData
            required property int index
            objectName: "nearbyCard" + index
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 10
            station: modelData.station
            // updatedAt: the binding follows each new board.
            monitor: options.feed ? (options.feed.updatedAt, options.feed.board(modelData.diva)) : undefined
            distance: modelData.distance
            walkMinutes: modelData.walkMinutes
            loading: options.feed ? options.feed.loading : false
            rows: 3
            favorites: AppScope.favorites
            clock: AppScope.clock
        }
    }
    Component {
        id: nightCount
        Label { objectName: "nightCount"; text: options.nightText; font.pixelSize: 12; color: Theme.scheme.onSurfaceVariant }
    }
}
