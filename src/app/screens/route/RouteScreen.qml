import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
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
            ScrollBar.vertical: ScrollBar {}

            PullToRefresh {
                flickable: list
                enabled: screen.visible
                busy: vm.busy
                onRefresh: vm.search()
            }

            ColumnLayout {
                id: body
                width: Math.min(list.width, 640) - 32
                x: (list.width - width) / 2
                y: 12
                spacing: 12

                // The column is inset already.
                LeaveReminderBanner {
                    objectName: "reminderBanner"
                    Layout.fillWidth: true
                    sideInset: 0
                    topInset: 0
                }
                RoutePlaceInputs { Layout.fillWidth: true; vm: vm }
                RouteTimeRow { Layout.fillWidth: true; vm: vm }
                Button {
                    id: findButton
                    objectName: "findButton"
                    visible: vm.searchButton
                    Layout.fillWidth: true
                    highlighted: true
                    text: vm.texts.find
                    contentItem: Row {
                        spacing: 8
                        anchors.centerIn: parent
                        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "search_rounded"; size: 20; color: Theme.scheme.onPrimary }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: findButton.text
                            font.weight: 700
                            color: Theme.scheme.onPrimary
                        }
                    }
                    onClicked: vm.search()
                }

                BusyIndicator {
                    objectName: "routeLoading"
                    visible: vm.results === "loading"
                    running: visible
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 32
                }
                ErrorView {
                    objectName: "routeError"
                    visible: vm.results === "error"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    message: vm.errorText
                    onRetry: vm.search()
                }
                EmptyState {
                    objectName: "routeNone"
                    visible: vm.results === "empty"
                    Layout.fillWidth: true
                    Layout.topMargin: 32
                    icon: "wrong_location_rounded"
                    title: vm.texts.noneTitle
                    subtitle: vm.texts.noneText
                }

                ColumnLayout {
                    objectName: "routeResults"
                    visible: vm.results === "results"
                    Layout.fillWidth: true
                    spacing: 12
                    SectionHeader {
                        Layout.fillWidth: true
                        leftPadding: 4
                        rightPadding: 4
                        topPadding: 8
                        bottomPadding: 0
                        title: vm.resultsTitle
                        trailing: vm.liveText !== "" ? liveTrailing : null
                    }
                    Repeater {
                        model: vm.cards
                        delegate: TripCard {
                            required property int index
                            required property var value
                            required property var extra
                            objectName: "tripCard" + index
                            Layout.fillWidth: true
                            card: value
                            trip: extra
                            onOpen: ApplicationWindow.window.openTrip(extra)
                        }
                    }
                    BusyIndicator {
                        visible: vm.loadingMore
                        running: visible
                        implicitWidth: 32
                        implicitHeight: 32
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Button {
                        id: laterButton
                        objectName: "laterButton"
                        visible: !vm.loadingMore
                        Layout.alignment: Qt.AlignHCenter
                        flat: true
                        text: vm.texts.later
                        contentItem: Row {
                            spacing: 6
                            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "expand_more_rounded"; size: 20; color: Theme.scheme.primary }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: laterButton.text
                                font.weight: 600
                                color: Theme.scheme.primary
                            }
                        }
                        background: Rectangle {
                            implicitHeight: 44
                            radius: 22
                            color: laterButton.down ? Qt.rgba(Theme.scheme.primary.r, Theme.scheme.primary.g, Theme.scheme.primary.b, 0.08) : "transparent"
                            border.color: Theme.scheme.primary
                        }
                        onClicked: vm.later()
                    }
                }

                RouteQuickPicks {
                    visible: vm.results === "quick"
                    Layout.fillWidth: true
                    vm: vm
                }
            }
        }
    }

    Component {
        id: liveTrailing
        Row {
            spacing: 6
            LiveDot { anchors.verticalCenter: parent.verticalCenter; size: 6; color: Theme.soon }
            Label {
                objectName: "routeLiveText"
                anchors.verticalCenter: parent.verticalCenter
                text: vm.liveText
                font.pixelSize: 12
                font.weight: 600
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }
}
