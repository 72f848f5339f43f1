import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// A favourite's station card that can be swiped away towards the start edge; a red
// background with a delete icon shows behind it. A completed swipe removes the station.
SwipeToRemove {
    id: root
    property var row
    property MonitorFeed feed: null
    property QtObject favorites: null
    signal remove()

    implicitHeight: card.implicitHeight
    radius: Theme.components.cardRadius
    backgroundColor: "#C62828"
    iconColor: "white"
    iconName: "delete"
    onRemoved: root.remove()

    StationCard {
        id: card
        objectName: "favoriteCard"
        width: root.width
        station: root.row.station
        // Re-read on every feed change.
        monitor: root.feed ? (root.feed.updatedAt, root.feed.loading, root.feed.board(root.row.diva)) : null
        loading: root.feed ? root.feed.loading : false
        distance: root.row.distance
        walkMinutes: root.row.walkMinutes
        rows: 3
        favorites: root.favorites
        clock: AppScope.clock
    }
}
