import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kolvane

// One planned trip: the map with the summary card over its lower edge, the major
// disruptions on its lines, its legs in one card, and the bar that follows the next ride.
// TripDetailModel decides; this file lays out. While the page lives, the planner keeps
// refreshing the shown query, and the page shows the newer version of its trip.
Page {
    id: screen
    objectName: "tripDetailScreen"
    property var trip
    readonly property alias model: vm
    readonly property var texts: vm.texts
    // The attached window is an Item's: the view-model has none of its own.
    readonly property var appWindow: ApplicationWindow.window

    TripDetailModel {
        id: vm
        trip: screen.trip
    }
    PlannerLiveScope {
        objectName: "tripLiveScope"
        active: true
    }

    function follow(leg) {
        const args = vm.followArgs(leg)
        if (args.boardDiva && screen.appWindow)
            screen.appWindow.openJourney(args.boardDiva, args.line, args.planned, args.towards, args.options)
    }

    background: Rectangle { color: Theme.scheme.surface }

    Flickable {
        id: list
        objectName: "tripDetailList"
        anchors.fill: parent
        contentHeight: scope.height + 24
        boundsBehavior: Flickable.DragOverBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        ScrollBar.vertical: ListScrollBar {}

        PullToRefresh {
            flickable: list
            enabled: screen.StackView.status === StackView.Active
            busy: vm.refreshing
            onRefresh: vm.refresh()
        }

        // All route lines of the legs flow in step.
        FlowScope {
            id: scope
            width: list.width
            height: body.height
            duration: 1400

            Column {
                id: body
                width: parent.width
                spacing: 12

                Item {
                    id: header
                    width: parent.width
                    height: 222 + summaryCard.height
                    TripDetailMap {
                        objectName: "tripMap"
                        width: parent.width
                        height: 250
                        coveredBottom: 28
                        model: vm
                    }
                    TripDetailSummary {
                        id: summaryCard
                        objectName: "tripSummary"
                        y: 222
                        x: Theme.columnInset(parent.width) + 16
                        width: Theme.columnWidth(parent.width) - 32
                        height: implicitHeight
                        summary: vm.summary
                    }
                }

                Repeater {
                    model: vm.disruptionRows
                    delegate: DisruptionCard {
                        required property var modelData
                        objectName: "tripDisruption"
                        x: Theme.columnInset(body.width) + 16
                        width: Theme.columnWidth(body.width) - 32
                        compact: true
                        disruption: modelData
                    }
                }

                Rectangle {
                    objectName: "tripLegs"
                    x: Theme.columnInset(body.width) + 16
                    width: Theme.columnWidth(body.width) - 32
                    height: legs.height + 24
                    radius: 20
                    color: Theme.components.cardBackground
                    border.width: 1
                    border.color: Theme.scheme.outlineVariant
                    Column {
                        id: legs
                        y: 12
                        width: parent.width - 8
                        Repeater {
                            model: vm.legRows
                            delegate: Loader {
                                id: legLoader
                                required property var modelData
                                required property int index
                                objectName: "leg" + index
                                width: legs.width
                                visible: !modelData.hidden
                                sourceComponent: modelData.kind === "walk" ? walkLeg : transitLeg
                                Component {
                                    id: walkLeg
                                    TripDetailWalkLeg {
                                        width: legLoader.width
                                        leg: legLoader.modelData
                                        onStopTapped: diva => vm.openStop(diva)
                                    }
                                }
                                Component {
                                    id: transitLeg
                                    TripDetailTransitLeg {
                                        width: legLoader.width
                                        leg: legLoader.modelData
                                        texts: screen.texts
                                        onStopTapped: diva => vm.openStop(diva)
                                        onLineTapped: vm.openLine(legLoader.modelData.index)
                                        onToggled: vm.toggleExpanded(legLoader.modelData.index)
                                        onFollow: screen.follow(legLoader.modelData.index)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // Behind the way back once the summary card scrolls up to it, so that nothing passes
    // under the button or is cut at the window's edge in the open. Over the map it fades
    // in as the card comes; below one half it takes no input.
    Rectangle {
        id: topBar
        objectName: "tripTopBar"
        readonly property real visibility: vm.barVisibility(header.y + summaryCard.y - list.contentY - height)
        width: parent.width
        height: 12 + 44 + 12
        visible: visibility > 0
        // A hair short of opaque: the software renderer forgets where an item stood when it
        // moves wholly under an opaque one, and leaves it drawn there (the map beside the
        // cards, scrolled away).
        opacity: Math.min(visibility, 254 / 255)
        color: Theme.scheme.surface
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.scheme.outlineVariant
        }
        // Clicks on the bar go nowhere; beside the readable column the list has nothing to click.
        MouseArea {
            x: Theme.columnInset(topBar.width)
            width: Theme.columnWidth(topBar.width)
            height: parent.height
            enabled: topBar.visibility >= 0.5
        }
    }

    // Over the map's top corner, at the readable column's edge like every page's way back; it
    // stays there when the list scrolls, so the way back is always in reach.
    CircleIconButton {
        objectName: "backButton"
        x: Theme.columnInset(parent.width) + 12
        y: 12
        size: 44
        icon.name: "arrow_back_rounded"
        tooltip: screen.texts.back
        onTap: if (screen.StackView.view && screen.StackView.view.depth > 1) screen.StackView.view.pop()
    }

    footer: TripDetailLiveBar {
        objectName: "tripLiveBar"
        visible: vm.bar.shown
        height: visible ? implicitHeight : 0
        bar: vm.bar
        texts: screen.texts
        onFollow: screen.follow(-1)
        onToggleReminder: vm.toggleReminder()
    }
}
