import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// A ride in progress: the status card, the run's stops with the ridden vehicle and the
// other vehicles of the line, the connections at the exit, or the ride on a map.
// JourneyScreenModel decides and computes; this file lays out and animates.
Page {
    id: screen
    objectName: "journeyScreen"
    property int boardDiva: 0
    property string line
    property var planned
    property string towards
    // real, destinationDiva, then, fallback
    property var options: ({})
    readonly property alias model: vm
    readonly property var texts: vm.texts
    readonly property bool pushed: screen.StackView.index > 0
    // The centre of the track within a row: its margin, the time column, half the track.
    readonly property real trackX: 16 + 62 + 22
    title: vm.title

    JourneyScreenModel {
        id: vm
        boardDiva: screen.boardDiva
        line: screen.line
        planned: screen.planned
        towards: screen.towards
        options: screen.options
        // Covered by another page: the feeds stop; the tracker keeps polling.
        shown: screen.StackView.status === StackView.Active || screen.StackView.index < 0
        onCloseRequested: {
            const view = screen.StackView.view
            if (view && screen.StackView.index > 0 && view.currentItem === screen) view.pop()
        }
        onScrollRequested: (y, animated) => {
            screen.pendingScroll = { y: y, animated: animated }
            Qt.callLater(screen.applyScroll)
        }
    }

    property var pendingScroll: null
    // A scroll waits until the list has its height and its rows: before them every target
    // is clamped to the top.
    function applyScroll() {
        const list = listLoader.item
        if (!pendingScroll || !list || vm.showMap) return
        if (list.height <= 0 || list.contentItemHeight < vm.rowsBottom) return
        const most = Math.max(0, list.contentHeight - list.height)
        const y = Math.max(0, Math.min(pendingScroll.y, most))
        if (pendingScroll.animated) {
            scroller.target = list
            scroller.to = y
            scroller.restart()
        } else {
            list.contentY = y
        }
        pendingScroll = null
    }
    NumberAnimation { id: scroller; property: "contentY"; duration: 400; easing.type: Easing.OutCubic }

    background: Rectangle { color: Theme.scheme.surface }

    header: ToolBar {
        Material.background: Theme.components.appBarBackground
        Material.foreground: Theme.components.appBarForeground
        Material.elevation: 0
        implicitHeight: 60
        leftPadding: Theme.columnInset(width)
        rightPadding: Theme.columnInset(width)
        RowLayout {
            anchors.fill: parent
            spacing: 8
            IconToolButton {
                objectName: "backButton"
                visible: screen.pushed
                Accessible.name: screen.texts.back
                contentItem: MaterialIcon { name: "arrow_back_rounded"; color: Theme.components.appBarForeground }
                onClicked: screen.StackView.view.pop()
            }
            LineBadge {
                objectName: "rideBadge"
                Layout.leftMargin: screen.pushed ? 0 : 16
                line: screen.line
                kind: vm.kind
                size: 28
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    objectName: "rideTitle"
                    Layout.fillWidth: true
                    text: vm.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 16
                    font.weight: 700
                    color: Theme.components.appBarForeground
                }
                Label {
                    objectName: "rideSubtitle"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: vm.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: Theme.scheme.onSurfaceVariant
                }
            }
            IconToolButton {
                objectName: "viewToggle"
                visible: vm.hasJourney
                Accessible.name: vm.showMap ? screen.texts.stops : screen.texts.map
                HoverTip.text: Accessible.name
                HoverTip.hovered: hovered
                contentItem: MaterialIcon {
                    name: vm.showMap ? "format_list_bulleted" : "map"
                    color: Theme.components.appBarForeground
                }
                onClicked: vm.showMap = !vm.showMap
            }
            IconToolButton {
                objectName: "wholeLineButton"
                Accessible.name: screen.texts.wholeLine
                HoverTip.text: screen.texts.wholeLine
                HoverTip.hovered: hovered
                contentItem: MaterialIcon { name: "timeline"; color: Theme.components.appBarForeground }
                onClicked: vm.openWholeLine()
            }
        }
    }

    KolvaLoading {
        objectName: "rideLoading"
        visible: vm.state === "loading"
        anchors.centerIn: parent
        label: screen.texts.loading
    }
    ErrorView {
        objectName: "rideError"
        visible: vm.state === "error"
        anchors.centerIn: parent
        width: Theme.columnWidth(parent.width)
        message: vm.errorText
        onRetry: vm.retry()
    }

    FlowScope {
        id: flow
        visible: vm.state === "shown"
        anchors.fill: parent
        duration: 1400

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            JourneyStatusCard {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 12
                cardWidth: Theme.columnWidth(flow.width) - 32
                card: vm.card
                lineColor: vm.lineColor
                texts: screen.texts
            }
            JourneyVehicleLegend {
                objectName: "vehicleLegend"
                visible: vm.legendVisible
                Layout.preferredWidth: Theme.columnWidth(flow.width) - 40
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10
                Layout.bottomMargin: 4
                lineColor: vm.lineColor
                kind: vm.kind
                yourRide: screen.texts.yourRide
                countText: vm.legendText
            }
            Loader {
                id: mapLoader
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 8
                visible: active
                active: vm.showMap && vm.hasJourney
                sourceComponent: JourneyMap {
                    objectName: "journeyMap"
                    picture: vm.map
                    lineColor: vm.lineColor
                    kind: vm.kind
                    noDataText: screen.texts.noMapData
                    user: AppScope.location && AppScope.location.hasFix
                          ? { lat: AppScope.location.lat, lon: AppScope.location.lon } : null
                }
            }
            Loader {
                id: listLoader
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: active
                active: !vm.showMap && vm.hasJourney
                sourceComponent: stopList
                onLoaded: screen.applyScroll()
            }
        }
    }

    Component {
        id: stopList
        Flickable {
            id: list
            objectName: "rideStopList"
            contentHeight: content.height + 16
            boundsBehavior: Flickable.DragOverBounds
            flickableDirection: Flickable.VerticalFlick
            clip: true
            ScrollBar.vertical: ListScrollBar {}
            readonly property real contentItemHeight: content.height
            onContentItemHeightChanged: if (screen.pendingScroll) Qt.callLater(screen.applyScroll)
            onHeightChanged: if (screen.pendingScroll) Qt.callLater(screen.applyScroll)

            PullToRefresh {
                flickable: list
                enabled: vm.shown
                busy: vm.refreshing
                onRefresh: vm.refresh()
            }

            Item {
                id: content
                x: Theme.columnInset(list.width)
                width: Theme.columnWidth(list.width)
                height: column.implicitHeight

                Column {
                    id: column
                    width: parent.width

                    ListRow {
                        objectName: "foldTile"
                        visible: vm.firstShown > 0
                        width: column.width
                        height: vm.foldHeight
                        onClicked: vm.unfold()
                        contentItem: RowLayout {
                            spacing: 12
                            MaterialIcon { name: "unfold_more"; size: 20; color: Theme.scheme.onSurfaceVariant }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    Layout.fillWidth: true
                                    text: vm.foldTitle
                                    font.pixelSize: 14
                                    font.weight: 600
                                    color: Theme.scheme.onSurface
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: vm.foldSubtitle
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 12
                                    color: Theme.scheme.onSurfaceVariant
                                }
                            }
                        }
                    }
                    Repeater {
                        model: vm.rows
                        delegate: JourneyStopRow {
                            required property var model
                            objectName: "stopRow" + model.row.index
                            width: column.width
                            value: model.row
                            lineColor: vm.lineColor
                            kind: vm.kind
                            texts: screen.texts
                            onTapped: vm.tapRow(value.index)
                            onStationRequested: vm.openStation(value.index)
                            onLineRequested: line => vm.openLine(line, value.diva)
                        }
                    }
                    Loader {
                        width: column.width
                        active: vm.hasExit
                        visible: active
                        sourceComponent: JourneyConnections { model: vm }
                    }
                }

                // The dots above the rows, so that they cross row borders as they move.
                Item {
                    objectName: "dotOverlay"
                    anchors.fill: column
                    Repeater {
                        model: vm.dots
                        delegate: VehicleMarker {
                            required property var model
                            objectName: "otherDot"
                            x: screen.trackX - width / 2
                            y: model.row.y - height / 2
                            color: vm.lineColor
                            kind: vm.kind
                            emoji: model.row.emoji
                            size: model.row.size
                            borderWidth: 2 * model.row.size / 22
                            inset: 0.05
                            Behavior on y { NumberAnimation { duration: 900; easing.type: Easing.InOutQuad } }
                        }
                    }
                    JourneyVehicleDot {
                        id: ridden
                        objectName: "riddenDot"
                        property bool placed: false
                        visible: vm.riddenY !== undefined
                        x: screen.trackX - width / 2
                        y: (vm.riddenY === undefined ? 0 : vm.riddenY) - height / 2
                        color: vm.lineColor
                        kind: vm.kind
                        size: 34
                        highlighted: true
                        Behavior on y { enabled: ridden.placed; NumberAnimation { duration: 900; easing.type: Easing.InOutQuad } }
                        Component.onCompleted: Qt.callLater(() => ridden.placed = true)
                    }
                }
            }
        }
    }

    footer: Loader {
        active: vm.showActions
        visible: active
        sourceComponent: Rectangle {
            objectName: "rideActions"
            implicitHeight: 72
            color: Theme.scheme.surface
            Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
            RowLayout {
                x: Theme.columnInset(parent.width) + 16
                width: Theme.columnWidth(parent.width) - 32
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Button {
                    objectName: "changeExitButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    flat: true
                    text: screen.texts.changeExit
                    background: Rectangle {
                        implicitHeight: 44
                        radius: 22
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.scheme.outline
                    }
                    onClicked: vm.changeExit()
                }
                Button {
                    objectName: "endRideButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: screen.texts.endRide
                    contentItem: Label {
                        text: parent.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.weight: 700
                        color: Theme.dark ? "white" : "#B3261E"
                    }
                    background: Rectangle {
                        implicitHeight: 44
                        radius: 22
                        color: Theme.dark ? Qt.rgba(0xC6 / 255, 0x28 / 255, 0x28 / 255, 0.25) : "#FDECEC"
                    }
                    onClicked: vm.endRide()
                }
            }
        }
    }
}
