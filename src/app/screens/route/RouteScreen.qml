import QtQuick
import QtQuick.Templates as T
import Kolvane

// Home tab 1, where the application opens: the journey planner. What it shows lives in
// the application's planner; this page only lays it out.
SubPage {
    id: screen
    objectName: "routeScreen"
    title: vm.texts.title
    readonly property alias model: vm

    RouteScreenModel {
        id: vm
        context: screen
    }

    // The scroll bar is built once the frame is on screen, not with it (the frame's window
    // says when); a window that does not tell gets it at once.
    readonly property bool scrollBarDue: Window.window !== null && Window.window.frameShown !== false
    onScrollBarDueChanged: addScrollBar()
    Component.onCompleted: addScrollBar()
    function addScrollBar() {
        if (!scrollBarDue || list.T.ScrollBar.vertical) return
        list.T.ScrollBar.vertical = Qt.createComponent("RouteScrollBar.qml").createObject(list)
    }

    // The planner re-runs the shown query while this tab shows trips.
    PlannerLiveScope {
        objectName: "routeLiveScope"
        anchors.fill: parent
        active: vm.liveActive

        Flickable {
            id: list
            objectName: "routeList"
            anchors.fill: parent
            contentHeight: body.implicitHeight + 24
            boundsBehavior: Flickable.DragOverBounds
            clip: true

            PullToRefresh {
                flickable: list
                enabled: screen.visible
                busy: vm.busy
                onRefresh: vm.search()
            }

            Column {
                id: body
                x: Theme.columnInset(list.width) + 16
                width: Theme.columnWidth(list.width) - 32
                y: 12
                spacing: 12

                // The column is inset already.
                LeaveReminderBanner {
                    objectName: "reminderBanner"
                    width: parent.width
                    sideInset: 0
                    topInset: 0
                }
                RoutePlaceInputs { width: parent.width; vm: vm }
                RouteTimeRow { width: parent.width; vm: vm }
                Loader {
                    active: vm.searchButton
                    visible: active
                    width: parent.width
                    Component.onCompleted: setSource("RouteFindButton.qml", { vm: vm })
                }

                // Each state's part is built when the state comes, and compiled with the first
                // of them: before a search the tab shows only the fields and the quick picks.
                Loader {
                    active: vm.results === "loading" || vm.results === "error" || vm.results === "empty"
                    visible: active
                    width: parent.width
                    Component.onCompleted: setSource("RouteStatus.qml", { vm: vm })
                }

                // The trip cards compile with their first results, not with the frame.
                Loader {
                    active: vm.results === "results"
                    visible: active
                    width: parent.width
                    Component.onCompleted: setSource("RouteResults.qml", { vm: vm })
                }

                RouteQuickPicks {
                    visible: vm.results === "quick"
                    width: parent.width
                    vm: vm
                }
            }
        }
    }
}
