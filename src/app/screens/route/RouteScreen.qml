import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// Home tab 1, where the application opens: the journey planner.
SubPage {
    id: screen
    objectName: "routeScreen"
    title: "Route"
    // The start the user picked, kept while other tabs are shown.
    property var from: null
    // Read from the first frame on, so the planner exists when the user first asks.
    readonly property PlannerController planner: AppScope.planner

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Label {
            Layout.fillWidth: true
            text: Language.english ? "Where to?" : "Wohin?"
            font.pixelSize: Theme.components.headlineSmallSize
            font.weight: Theme.components.headlineSmallWeight
            font.letterSpacing: Theme.components.headlineSmallSpacing
        }
        Button {
            objectName: "routeFrom"
            Layout.fillWidth: true
            flat: false
            text: screen.from ? screen.from.name
                              : (Language.english ? "Choose a start station" : "Start-Haltestelle wählen")
            onClicked: ApplicationWindow.window.openStationSearch(function(page, station) {
                screen.from = station
                page.StackView.view.pop()
            }, Language.pick("Start station", "Start-Haltestelle"))
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: Language.english ? "Journey planning is not part of this version yet."
                                   : "Die Routenplanung ist in dieser Version noch nicht enthalten."
            color: Theme.scheme.onSurfaceVariant
        }
        Item { Layout.fillHeight: true }
    }
}
