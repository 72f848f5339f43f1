import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// One line along one direction: state of service, direction card, figures, live info and
// the stops with their vehicles, or the map. LineScreenModel decides; this file lays out.
Page {
    id: screen
    objectName: "lineScreen"
    property string line
    property int direction: 0
    property int highlightDiva: 0
    // What the page was opened with, kept for callers that read it back.
    property string towards
    title: vm.texts.title || line
    readonly property alias model: vm
    readonly property var texts: vm.texts
    readonly property bool pushed: screen.StackView.index > 0
    readonly property real readableWidth: Theme.columnWidth(list.width)
    readonly property real readableX: Theme.columnInset(list.width)
    // How far the direction card's bottom edge lies below the app bar's.
    readonly property real cardBelowBar: list.headerItem ? list.headerItem.y + list.headerItem.cardBottom - list.contentY : 1e6
    readonly property real compactVisibility: LineScreens.compactVisibility(cardBelowBar)

    LineScreenModel {
        id: vm
        line: screen.line
        direction: screen.direction
        highlightDiva: screen.highlightDiva
        // Covered by another page: the feed stops.
        shown: screen.StackView.status === StackView.Active || screen.StackView.status === StackView.Activating
               || screen.StackView.index < 0
    }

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
            spacing: 0
            IconToolButton {
                objectName: "backButton"
                visible: screen.pushed
                Accessible.name: screen.texts.back || ""
                contentItem: MaterialIcon { name: "arrow_back_rounded"; color: Theme.components.appBarForeground }
                onClicked: screen.StackView.view.pop()
            }
            LineBadge {
                Layout.leftMargin: screen.pushed ? 0 : 16
                line: screen.line
                size: 30
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 10
                spacing: 1
                Label {
                    objectName: "lineTitle"
                    Layout.fillWidth: true
                    text: screen.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 17
                    font.weight: 700
                    color: Theme.components.appBarForeground
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Pulse {
                        color: "#C62828"
                        radius: 999
                        spread: 4
                        period: 1600
                        active: vm.statusPulse
                        Rectangle { objectName: "statusDot"; width: 7; height: 7; radius: 3.5; color: vm.statusColor }
                    }
                    Label {
                        objectName: "statusText"
                        Layout.fillWidth: true
                        text: vm.statusText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 12
                        font.weight: 700
                        color: vm.statusColor
                    }
                }
            }
            ToolButton {
                objectName: "pinLineButton"
                Accessible.name: screen.texts.pin || ""
                HoverTip.text: screen.texts.pin || ""
                HoverTip.hovered: hovered
                checked: vm.pinned
                background: Rectangle {
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 20
                    color: vm.pinned ? Qt.rgba(0x22 / 255, 0x56 / 255, 0xFD / 255, 0.12) : "transparent"
                }
                contentItem: MaterialIcon {
                    name: vm.pinned ? "star_rounded" : "star_outline_rounded"
                    color: vm.pinned ? "#2256FD" : Theme.components.appBarForeground
                }
                onClicked: vm.togglePin()
            }
            IconToolButton {
                objectName: "mapToggle"
                Layout.rightMargin: 4
                Accessible.name: screen.texts.map || ""
                HoverTip.text: screen.texts.map || ""
                HoverTip.hovered: hovered
                contentItem: MaterialIcon {
                    name: vm.showMap ? "list_rounded" : "map_outlined"
                    color: Theme.components.appBarForeground
                }
                onClicked: vm.toggleMap()
            }
        }
    }

    FlowScope {
        anchors.fill: parent
        duration: 1400

        ListView {
            id: list
            objectName: "lineList"
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ListScrollBar {}
            model: vm.showMap ? null : vm.stops
            // The rows' top, in content coordinates: the header ends with the panel's inner gap.
            readonly property real rowsTop: headerItem ? headerItem.y + headerItem.height : 0
            // The header grows upwards in content coordinates (notices, the map): the view keeps
            // its distance from the top, as a page would.
            property real fromTop: 0
            property bool keeping: false
            onContentYChanged: if (!keeping) fromTop = contentY - originY
            onOriginYChanged: {
                keeping = true
                contentY = originY + fromTop
                keeping = false
            }

            header: Column {
                id: head
                objectName: "lineHeader"
                width: list.width
                readonly property real cardBottom: body.y + card.y + card.height
                Column {
                    id: body
                    x: screen.readableX + 16
                    width: screen.readableWidth - 32
                    topPadding: 8
                    spacing: 0
                    Repeater {
                        model: vm.majors
                        // 8 px apart, and 8 px before what follows
                        delegate: Item {
                            required property var modelData
                            required property int index
                            width: body.width
                            height: majorCard.height + 8
                            DisruptionCard {
                                id: majorCard
                                objectName: "majorCard" + parent.index
                                width: parent.width
                                disruption: parent.modelData
                                compact: true
                            }
                        }
                    }
                    TextButton {
                        objectName: "noticesButton"
                        visible: vm.notices.count > 0
                        flat: true
                        padding: 6
                        contentItem: RowLayout {
                            spacing: 6
                            MaterialIcon {
                                name: vm.noticesOpen ? "keyboard_arrow_up_rounded" : "info_outline_rounded"
                                size: 18
                                color: Theme.scheme.primary
                            }
                            Label { text: vm.noticesLabel; font.pixelSize: 13; font.weight: 600; color: Theme.scheme.primary }
                        }
                        onClicked: vm.toggleNotices()
                    }
                    Repeater {
                        model: vm.noticesOpen ? vm.notices : null
                        delegate: Item {
                            required property var modelData
                            required property int index
                            width: body.width
                            height: noticeCard.height + 6
                            DisruptionCard {
                                id: noticeCard
                                objectName: "noticeCard" + parent.index
                                width: parent.width
                                disruption: parent.modelData
                                compact: true
                            }
                        }
                    }
                    Item { width: 1; height: vm.notices.count > 0 ? 4 : 0 }
                    LineDirectionCard {
                        id: card
                        objectName: "directionCard"
                        width: body.width
                        fromText: vm.fromText
                        towardsText: vm.towardsText
                        lineColor: vm.lineColor
                        textColor: vm.textColor
                        turns: vm.turns
                        canSwap: vm.canSwap
                        texts: screen.texts
                        onSwap: vm.swap()
                    }
                    Item { width: 1; height: 10 }
                    Row {
                        width: body.width
                        spacing: 8
                        Repeater {
                            model: vm.stats
                            LineStat {
                                required property var modelData
                                required property int index
                                objectName: "stat" + index
                                width: (body.width - 16) / 3
                                value: modelData.value
                                label: modelData.label
                            }
                        }
                    }
                }
                RowLayout {
                    objectName: "liveInfo"
                    x: screen.readableX + 20
                    width: screen.readableWidth - 40
                    height: implicitHeight + 16
                    spacing: 6
                    Item {
                        implicitWidth: 14
                        implicitHeight: 14
                        BusyIndicator {
                            objectName: "lineLiveSpinner"
                            visible: vm.liveSpinner
                            running: OnScreen.shown
                            anchors.centerIn: parent
                            width: 16
                            height: 16
                            padding: 0
                        }
                        LiveDot {
                            objectName: "lineLiveDot"
                            visible: !vm.liveSpinner
                            anchors.centerIn: parent
                            size: 6
                            color: "#0B7F52"
                        }
                    }
                    Label {
                        objectName: "lineLiveText"
                        Layout.fillWidth: true
                        text: vm.liveText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 13
                        color: Theme.scheme.onSurfaceVariant
                    }
                    MaterialIcon {
                        objectName: "liveErrorIcon"
                        visible: vm.liveError
                        name: "cloud_off_rounded"
                        size: 16
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
                Item { width: 1; height: vm.showMap ? 4 : 0 }
                Loader {
                    objectName: "lineMapLoader"
                    active: vm.showMap
                    visible: active
                    x: 16
                    width: list.width - 32
                    height: active ? 460 : 0
                    sourceComponent: Item {
                        LineMap {
                            objectName: "lineMap"
                            anchors.fill: parent
                            model: vm
                        }
                        // Rounds the map's corners: the page's colour outside an 18 px radius.
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: -8
                            radius: 26
                            color: "transparent"
                            border.width: 8
                            border.color: Theme.scheme.surface
                        }
                    }
                }
                Item { width: 1; height: vm.showMap ? 24 : 8 }
            }

            delegate: LineStopRow {
                required property var model
                required property int index
                objectName: "stopRow" + index
                x: screen.readableX + 16
                width: screen.readableWidth - 32
                row: model.value
                live: model.live
                count: list.count
                lineColor: vm.lineColor
                texts: screen.texts
                onTapped: vm.openStop(index)
                onArrivalTapped: vm.openArrival(index)
                onLineTapped: line => vm.openOtherLine(index, line)
            }
            footer: Item { width: 1; height: vm.showMap ? 0 : 8 + 32 }

            // The panel under the rows.
            Rectangle {
                objectName: "stopPanel"
                parent: list.contentItem
                visible: !vm.showMap && list.count > 0
                z: -1
                x: screen.readableX + 16
                y: list.rowsTop - 8
                width: screen.readableWidth - 32
                height: list.count * 64 + 16
                radius: 20
                color: Theme.scheme.surfaceContainerLow
                border.width: 1
                border.color: Theme.components.cardBorder
            }
            // The vehicles, over the rows: a run keeps its marker, and its move, from row to row.
            Item {
                objectName: "vehicleLayer"
                parent: list.contentItem
                visible: !vm.showMap
                z: 10
                x: screen.readableX + 16
                y: list.rowsTop
                width: 64
                height: list.count * 64
                Repeater {
                    model: vm.vehicles
                    LineVehicle {
                        id: vehicle
                        required property var model
                        objectName: "vehicle-" + model.key
                        x: model.value.x
                        y: model.value.y
                        Behavior on y { NumberAnimation { duration: 900; easing.type: Easing.InOutQuad } }
                        color: vm.lineColor
                        kind: vm.kind
                        emoji: model.value.emoji
                        size: model.value.size
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: vm.openVehicle(vehicle.model.key)
                        }
                    }
                }
            }
        }

        PullToRefresh {
            flickable: list
            enabled: vm.shown
            busy: vm.loading
            onRefresh: vm.refresh()
        }
    }

    LineCompactBar {
        objectName: "compactBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        fromText: vm.fromText
        towardsText: vm.towardsText
        lineColor: vm.lineColor
        turns: vm.turns
        canSwap: vm.canSwap
        texts: screen.texts
        visibility: screen.compactVisibility
        onSwap: vm.swap()
    }
}
