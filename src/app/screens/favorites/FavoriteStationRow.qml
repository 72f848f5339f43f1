import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// A favourite's station card that can be swiped away towards the start edge; a red
// background with a delete icon shows behind it. A completed swipe removes the station.
Item {
    id: root
    property var row
    property MonitorFeed feed: null
    property QtObject favorites: null
    // How far the card is swiped (0 or negative).
    property alias offset: card.x
    signal remove()

    implicitHeight: card.implicitHeight
    readonly property real threshold: width * 0.4

    Rectangle {
        objectName: "swipeBackground"
        anchors.fill: parent
        visible: card.x < 0
        radius: Theme.components.cardRadius
        color: "#C62828"
        MaterialIcon {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            name: "delete"
            color: "white"
        }
    }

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
        Behavior on x {
            enabled: !swipe.active
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
    }

    DragHandler {
        id: swipe
        objectName: "swipeHandler"
        target: card
        yAxis.enabled: false
        xAxis.minimum: -root.width
        xAxis.maximum: 0
        onActiveChanged: {
            if (active) return
            if (card.x < -root.threshold) {
                card.x = -root.width
                removeTimer.start()
            } else {
                card.x = 0
            }
        }
    }
    // Lets the card slide out before the row goes.
    Timer {
        id: removeTimer
        interval: 190
        onTriggered: root.remove()
    }
}
