import QtQuick
import Kolvane

// A page of its own around a nearby map, titled with what it shows.
SubPage {
    id: page
    objectName: "nearbyMapPage"
    property real lat
    property real lon
    property bool located: false
    property var monitors: ({})

    NearbyMap {
        objectName: "nearbyMap"
        anchors.fill: parent
        lat: page.lat
        lon: page.lon
        located: page.located
        monitors: page.monitors
    }
}
