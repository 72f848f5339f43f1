import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// One station's board: header, notices, the mode row, and either the live board with the
// nearby options or the timetable. StationScreenModel decides; this file lays out.
Page {
    id: screen
    objectName: "stationScreen"
    property var station
    title: station ? station.name : ""
    readonly property alias model: vm
    readonly property var texts: vm.texts
    readonly property bool pushed: screen.StackView.index > 0
    // The attached window is an Item's: the view-model below has none of its own.
    readonly property var appWindow: ApplicationWindow.window

    StationScreenModel {
        id: vm
        station: screen.station
        // Covered by another page: the feed stops.
        shown: screen.StackView.status === StackView.Active || screen.StackView.index < 0
        onPopToHomeRequested: if (screen.appWindow) screen.appWindow.popToHome()
    }

    background: Rectangle { color: Theme.scheme.surface }

    // Header, top row: it stays while the board scrolls, so the way back and the pin and
    // favourite actions are always in reach.
    header: Rectangle {
        objectName: "stationTopRow"
        color: Theme.scheme.surface
        implicitHeight: topRow.implicitHeight + 4
        RowLayout {
            id: topRow
            x: Theme.columnInset(parent.width) + 8
            width: Theme.columnWidth(parent.width) - 16
            y: 4
            IconToolButton {
                objectName: "backButton"
                visible: screen.pushed
                Accessible.name: screen.texts.back
                contentItem: MaterialIcon { name: "arrow_back_rounded"; color: Theme.scheme.onSurface }
                onClicked: screen.StackView.view.pop()
            }
            Item { Layout.fillWidth: true }
            IconToolButton {
                objectName: "pinButton"
                Accessible.name: screen.texts.pin
                HoverTip.text: screen.texts.pin
                HoverTip.hovered: hovered
                // The icon font has no outlined pin: an unsaved pin is drawn faint.
                contentItem: MaterialIcon {
                    name: "push_pin"
                    color: vm.pinned ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
                    opacity: vm.pinned ? 1 : 0.55
                }
                onClicked: ApplicationWindow.window.showPinSheet(screen.station)
            }
            IconToolButton {
                objectName: "favoriteButton"
                Accessible.name: screen.texts.favorite
                HoverTip.text: screen.texts.favorite
                HoverTip.hovered: hovered
                contentItem: MaterialIcon {
                    name: vm.favorite ? "star_rounded" : "star_outline_rounded"
                    color: vm.favorite ? "#F59E0B" : Theme.scheme.onSurface
                }
                onClicked: vm.toggleFavorite()
            }
        }
    }

    Flickable {
        id: list
        objectName: "stationList"
        anchors.fill: parent
        contentHeight: body.implicitHeight + 24
        boundsBehavior: Flickable.DragOverBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        ScrollBar.vertical: ListScrollBar {}

        PullToRefresh {
            flickable: list
            enabled: vm.shown
            busy: vm.mode === 0 ? (vm.feed ? vm.feed.loading : false) : vm.scheduleLoading
            onRefresh: vm.refresh()
        }

        ReadableColumn {
            id: body

            // Header, body
            Label {
                objectName: "stationName"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: screen.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 28
                font.weight: 800
                color: Theme.scheme.onSurface
            }
            RowLayout {
                objectName: "walkLine"
                visible: vm.walkText !== ""
                Layout.leftMargin: 20
                Layout.topMargin: 4
                spacing: 6
                MaterialIcon { name: "directions_walk"; size: 18; color: "#0B8576" }
                Label { text: vm.walkText; color: Theme.scheme.onSurfaceVariant; font.pixelSize: 14 }
            }
            Flow {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 10
                spacing: 6
                Repeater {
                    model: screen.station ? screen.station.lines : []
                    delegate: LineBadge {
                        required property string modelData
                        objectName: "headerBadge_" + modelData
                        line: modelData
                        size: 28
                        HoverTip.text: screen.texts.lineTooltipPrefix + modelData + screen.texts.lineTooltipSuffix
                        HoverTip.hovered: badgeArea.containsMouse
                        MouseArea {
                            id: badgeArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: vm.openLine(parent.modelData)
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 12
                spacing: 8
                IconTextButton {
                    objectName: "toHere"
                    iconName: "place"
                    text: screen.texts.toHere
                    fill: Theme.scheme.primary
                    ink: Theme.scheme.onPrimary
                    onClicked: vm.planRoute(true)
                }
                IconTextButton {
                    objectName: "fromHere"
                    iconName: "route"
                    text: screen.texts.fromHere
                    fill: Theme.scheme.secondaryContainer
                    ink: Theme.scheme.onSecondaryContainer
                    onClicked: vm.planRoute(false)
                }
                Item { Layout.fillWidth: true }
                CircleIconButton {
                    objectName: "mapButton"
                    icon.name: "map"
                    tooltip: screen.texts.map
                    size: 44
                    onTap: ApplicationWindow.window.openNearbyMap(screen.title, screen.station.lat, screen.station.lon, false,
                                                               vm.mapBoards())
                }
            }

            // Notices
            Repeater {
                model: vm.notices
                delegate: DisruptionCard {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 10
                    disruption: modelData
                    compact: true
                }
            }
            // Lines the board lists only with a text, such as a terminus's track for all trains
            Repeater {
                model: vm.boardNotes
                delegate: StationBoardNote {
                    required property var modelData
                    objectName: "boardNote"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 10
                    note: modelData
                }
            }

            // Mode row
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 20
                Layout.topMargin: 16
                PillTabs {
                    objectName: "modeTabs"
                    items: [0, 1]
                    selected: vm.mode
                    labelOf: function(value) { return value === 0 ? screen.texts.live : screen.texts.schedule }
                    leadingOf: function(value, isSelected) { return value === 0 && isSelected ? liveDot : null }
                    onSelect: function(value) { vm.mode = value }
                }
                Item { Layout.fillWidth: true }
                Label {
                    objectName: "updatedText"
                    visible: vm.updatedText !== ""
                    text: vm.updatedText
                    font.pixelSize: 12
                    color: Theme.scheme.onSurfaceVariant
                }
            }

            // Live board
            Item {
                visible: vm.mode === 0 && vm.liveState === "loading"
                Layout.fillWidth: true
                implicitHeight: 120
                BusyIndicator { objectName: "liveSpinner"; anchors.centerIn: parent; running: OnScreen.shown }
            }
            ErrorView {
                objectName: "liveError"
                visible: vm.mode === 0 && vm.liveState === "error"
                Layout.fillWidth: true
                message: vm.errorText
                onRetry: vm.retryLive()
            }
            EmptyState {
                objectName: "liveEmpty"
                visible: vm.mode === 0 && vm.liveState === "empty"
                Layout.fillWidth: true
                icon: "bedtime"
                title: screen.texts.emptyTitle
                subtitle: screen.texts.emptyText
            }
            Flickable {
                objectName: "filterStrip"
                visible: vm.mode === 0 && vm.filters.count > 0
                Layout.fillWidth: true
                Layout.topMargin: 12
                implicitHeight: pills.implicitHeight
                contentWidth: pills.implicitWidth + 32
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                Row {
                    id: pills
                    x: 16
                    spacing: 8
                    Repeater {
                        model: vm.filters
                        delegate: FilterPill {
                            required property var modelData
                            required property int index
                            objectName: "filterPill" + index
                            label: modelData.label
                            selected: modelData.selected
                            onTap: vm.selectFilter(modelData.key)
                        }
                    }
                }
            }
            Repeater {
                model: vm.mode === 0 && vm.liveState === "cards" ? vm.cards : null
                delegate: StationDirectionCard {
                    required property var model
                    required property int index
                    objectName: "directionCard" + index
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 10
                    card: model.card
                    row: index
                    noMoreText: screen.texts.noMore
                    routeTooltip: screen.texts.routeTooltip
                    barrierFreeText: screen.texts.barrierFree
                    onOpenLine: function(row) { vm.openCardLine(row) }
                    onOpenChip: function(row, chip) { vm.openChip(row, chip) }
                }
            }
            Loader {
                objectName: "nearbyOptionsLoader"
                active: vm.mode === 0
                visible: active
                Layout.fillWidth: true
                sourceComponent: StationNearbyOptions { station: screen.station; shown: vm.shown }
            }

            // Timetable
            IconTextButton {
                objectName: "scheduleTime"
                visible: vm.mode === 1
                Layout.leftMargin: 16
                Layout.topMargin: 12
                iconName: "schedule"
                text: vm.scheduleButton
                outline: Theme.scheme.outline
                onClicked: vm.pickScheduleTime(screen)
            }
            Item {
                visible: vm.mode === 1 && vm.scheduleState === "loading"
                Layout.fillWidth: true
                implicitHeight: 120
                BusyIndicator { objectName: "scheduleSpinner"; anchors.centerIn: parent; running: OnScreen.shown }
            }
            ErrorView {
                objectName: "scheduleErrorView"
                visible: vm.mode === 1 && vm.scheduleState === "error"
                Layout.fillWidth: true
                message: vm.scheduleError
                onRetry: vm.loadSchedule()
            }
            EmptyState {
                objectName: "scheduleEmpty"
                visible: vm.mode === 1 && vm.scheduleState === "empty"
                Layout.fillWidth: true
                Layout.topMargin: 32
                icon: "event_busy"
                title: screen.texts.noScheduleTitle
            }
            Repeater {
                model: vm.mode === 1 ? vm.scheduleRows : null
                delegate: ColumnLayout {
                    required property var modelData
                    required property int index
                    objectName: "scheduleRow" + index
                    Layout.fillWidth: true
                    spacing: 0
                    SectionHeader {
                        objectName: "dayHeader"
                        visible: modelData.dayHeader !== ""
                        Layout.fillWidth: true
                        title: modelData.dayHeader
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.preferredHeight: 44
                        spacing: 10
                        Label {
                            objectName: "rowTime"
                            Layout.preferredWidth: 58
                            text: modelData.time
                            font.pixelSize: 16
                            font.weight: 700
                            fontSizeMode: Text.HorizontalFit
                            color: modelData.amber ? (Theme.dark ? "#F59E0B" : "#B45309") : Theme.scheme.onSurface
                        }
                        LineBadge { line: modelData.line; kind: modelData.kind; size: 22 }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.towards
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 14
                            color: Theme.scheme.onSurface
                        }
                        Label {
                            visible: modelData.platform !== ""
                            text: modelData.platform
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Theme.scheme.onSurfaceVariant
                        }
                    }
                }
            }
            IconTextButton {
                objectName: "laterDepartures"
                visible: vm.mode === 1 && vm.scheduleState === "rows"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                iconName: "expand_more"
                text: screen.texts.later
                ink: Theme.scheme.primary
                onClicked: vm.laterDepartures()
            }
        }
    }

    // A pill-shaped button with a glyph of the icon font (the style's icon.name finds no
    // icon theme here); filled, tonal, outlined or text-only by its colours.
    component IconTextButton: AbstractButton {
        id: button
        property string iconName
        property color fill: "transparent"
        property color ink: Theme.scheme.onSurface
        property color outline: "transparent"
        implicitHeight: 40
        implicitWidth: content.implicitWidth + 32
        hoverEnabled: true
        Accessible.name: text
        contentItem: Item {
            Row {
                id: content
                anchors.centerIn: parent
                spacing: 8
                MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: button.iconName; size: 18; color: button.ink }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: button.text
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: 600
                    color: button.ink
                }
            }
        }
        background: Rectangle {
            radius: height / 2
            color: button.fill
            border.width: button.outline.a > 0 ? 1 : 0
            border.color: button.outline
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: button.ink
                opacity: button.pressed ? 0.12 : button.hovered ? 0.08 : 0
            }
        }
    }

    Component { id: liveDot; LiveDot { size: 6; color: "#0B7F52" } }
}
