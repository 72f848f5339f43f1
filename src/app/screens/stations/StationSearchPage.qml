import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// Station search. With onPick(page, station) it is a picker: a choice calls it, and
// closing the page is the callback's business; without, a choice opens the station.
SubPage {
    id: page
    objectName: "stationSearchPage"
    property var onPick: null
    property string hint
    title: Language.english ? "Search" : "Suche"

    StationSearch {
        id: search
        query: field.text
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 8
        spacing: 4
        TextField {
            id: field
            objectName: "stationSearchField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            focus: true
            placeholderText: page.hint.length > 0 ? page.hint
                                                  : (Language.english ? "Search station" : "Haltestelle suchen")
            inputMethodHints: Qt.ImhNoPredictiveText
        }
        ListView {
            objectName: "stationResults"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: search.results
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                objectName: "stationResult" + index
                width: ListView.view.width
                text: modelData.name
                onClicked: page.choose(modelData)
            }
        }
    }

    function choose(station) {
        if (page.onPick) {
            search.record(station)
            page.onPick(page, station)
        }
        else ApplicationWindow.window.openStation(station)
    }
}
