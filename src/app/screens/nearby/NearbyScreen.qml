import QtQuick
import QtQuick.Controls
import Kolvane

// Home tab 0: the map and the stations near the user.
SubPage {
    objectName: "nearbyScreen"
    title: Language.english ? "Map" : "Karte"
    EmptyState {
        anchors.fill: parent
        icon: "map_rounded"
        title: Language.english ? "Map and nearby stations" : "Karte und Haltestellen in der Nähe"
        subtitle: Language.english ? "The map is not part of this version yet. You can search for a station."
                                   : "Die Karte ist in dieser Version noch nicht enthalten. Du kannst eine Haltestelle suchen."
        action: Component {
            Button {
                objectName: "nearbySearch"
                text: Language.english ? "Search station" : "Haltestelle suchen"
                highlighted: true
                onClicked: ApplicationWindow.window.openStationSearch(null, "")
            }
        }
    }
}
