import QtQuick
import QtQuick.Templates as T
import Kolvane

// The five home tabs over the navigation bar. A tab is built the first time it is
// selected and stays with its state afterwards; only the selected one shows.
T.Page {
    id: shell
    objectName: "homeShell"
    property int majorDisruptions: 0
    readonly property ShellController controller: AppScope.shell
    // Read at set-up so that the reminder's check and the disruption feed run from the first frame.
    readonly property LeaveReminderStore reminders: AppScope.reminders
    readonly property DisruptionStore disruptions: AppScope.disruptions
    readonly property int index: controller ? controller.index : ShellController.Route

    background: Rectangle { color: Theme.scheme.surface }

    // Only the selected tab shows, each over the whole page.
    Item {
        anchors.fill: parent
        Repeater {
            // The route tab, where the application opens, compiles with the shell; every other
            // screen when its tab is first selected.
            model: ["../nearby/NearbyScreen.qml", routeTab, "../lines/LinesScreen.qml",
                    "../favorites/FavoritesScreen.qml", "../disruptions/DisruptionsScreen.qml"]
            delegate: Loader {
                required property int index
                required property var modelData
                readonly property bool selected: shell.index === index
                property bool latched: false
                objectName: "tab" + index
                anchors.fill: parent
                visible: selected
                active: latched
                sourceComponent: typeof modelData === "string" ? null : modelData
                source: typeof modelData === "string" ? Qt.resolvedUrl(modelData) : ""
                onSelectedChanged: if (selected) latched = true
                Component.onCompleted: if (selected) latched = true
            }
        }
    }

    Component { id: routeTab; RouteScreen {} }

    footer: NavBar {
        objectName: "navBar"
        currentIndex: shell.index
        majorDisruptions: shell.majorDisruptions
        onSelect: function(index) { if (shell.controller) shell.controller.go(index) }
    }
}
