import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// Home tab 0: the map and the stations near the user.
SubPage {
    objectName: "nearbyScreen"
    title: Language.english ? "Map" : "Karte"
    EmptyState {
        anchors.fill: parent
        icon: "map_rounded"
        title: Language.english ? "Map and nearby stations" : "Karte und Haltestellen in der Nähe"
        subtitle: Language.english ? "Find stations around you on the map, or search for one."
                                   : "Finde Haltestellen in deiner Nähe auf der Karte oder suche eine."
        action: Component {
            ColumnLayout {
                spacing: 8
                Button {
                    objectName: "nearbyOnTheMap"
                    Layout.alignment: Qt.AlignHCenter
                    text: Language.english ? "On the map" : "Auf der Karte"
                    highlighted: true
                    onClicked: {
                        const location = AppScope.location
                        ApplicationWindow.window.openNearbyMap(Language.english ? "Nearby" : "In der Nähe",
                                                               location ? location.lat : 48.2082,
                                                               location ? location.lon : 16.3738,
                                                               location ? location.hasFix : false, {})
                    }
                }
                Button {
                    objectName: "nearbySearch"
                    Layout.alignment: Qt.AlignHCenter
                    text: Language.english ? "Search station" : "Haltestelle suchen"
                    flat: true
                    onClicked: ApplicationWindow.window.openStationSearch(null, "")
                }
            }
        }
    }
}
