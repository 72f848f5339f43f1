import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// Home tab 0: the stations around the user on the map (the tab opens so) or as a list
// with the next catchable departure, shortcuts, banners and live station cards.
// NearbyTabModel decides; this file lays out and routes taps.
Page {
    id: screen
    objectName: "nearbyScreen"
    readonly property alias model: tab
    readonly property var texts: tab.texts
    readonly property var window: ApplicationWindow.window

    NearbyTabModel {
        id: tab
        // Covered by a page (or on another tab): the feed stops.
        shown: screen.visible
    }

    background: Rectangle { color: Theme.scheme.surface }

    // Map mode
    ColumnLayout {
        objectName: "nearbyMapMode"
        anchors.fill: parent
        visible: tab.showMap
        spacing: 0
        ColumnLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.readableWidth
            Layout.alignment: Qt.AlignHCenter
            spacing: 0
            NearbyScreenHeader { Layout.fillWidth: true }
            NearbyScreenSearch { Layout.fillWidth: true }
            LeaveReminderBanner { objectName: "reminderBannerMap"; Layout.fillWidth: true }
        }
        Item { implicitHeight: 12 }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: tab.showMap
            sourceComponent: NearbyMap {
                objectName: "nearbyMap"
                lat: tab.lat
                lon: tab.lon
                located: tab.live
                monitors: tab.monitors
            }
        }
    }

    // List mode
    Flickable {
        id: list
        objectName: "nearbyList"
        anchors.fill: parent
        visible: !tab.showMap
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.DragOverBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        ScrollBar.vertical: ListScrollBar {}

        PullToRefresh {
            flickable: list
            enabled: screen.visible && !tab.showMap
            busy: tab.refreshing
            onRefresh: tab.refresh()
        }

        ReadableColumn {
            id: body

            NearbyScreenHeader { Layout.fillWidth: true }
            NearbyScreenSearch { Layout.fillWidth: true }
            LeaveReminderBanner { objectName: "reminderBannerList"; Layout.fillWidth: true }

            NextDepartureCard {
                objectName: "nextDepartureCard"
                visible: tab.hasCard
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 14
                card: tab.card
                onFollow: tab.followRide()
                onAllDepartures: tab.openCardStation()
            }

            // Chips
            Flickable {
                objectName: "nearbyChips"
                Layout.fillWidth: true
                Layout.topMargin: 14
                implicitHeight: 56
                contentWidth: chipRow.implicitWidth + 32
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: chipRow
                    x: 16
                    height: parent.height
                    spacing: 8
                    Repeater {
                        model: tab.chips
                        delegate: NearbyScreenChip {
                            required property var modelData
                            required property int index
                            objectName: "nearbyChip" + index
                            anchors.verticalCenter: parent.verticalCenter
                            chip: modelData
                            onClicked: screen.runChip(modelData)
                        }
                    }
                }
            }

            InfoBanner {
                objectName: "locationBanner"
                visible: tab.locationBanner.shown
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 12
                icon.name: "location_off"
                color: "#B45309"
                title: tab.locationBanner.title
                subtitle: tab.locationBanner.subtitle
                subtitleLines: 3
                trailing: tab.locationBanner.action !== "" ? locationAction : null
                Component {
                    id: locationAction
                    TextButton {
                        objectName: "locationAction"
                        flat: true
                        text: tab.locationBanner.action
                        Material.foreground: "#B45309"
                        onClicked: tab.locationAction()
                    }
                }
            }
            InfoBanner {
                objectName: "disruptionBanner"
                visible: tab.disruptionBanner.shown
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 12
                icon.name: "warning"
                pulse: true
                color: "#C62828"
                title: tab.disruptionBanner.title
                subtitle: tab.disruptionBanner.subtitle
                tappable: true
                onTap: tab.openDisruptions()
            }

            SectionHeader {
                objectName: "nearbySection"
                Layout.fillWidth: true
                title: tab.sectionTitle
                trailing: tab.sectionLoading ? sectionSpinner : (tab.liveText !== "" ? sectionLive : null)
            }
            // The section says why it has no card.
            Label {
                objectName: "nearbyEmptyNote"
                visible: tab.emptyNote !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: tab.emptyNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: Theme.scheme.onSurfaceVariant
            }

            // Locating
            Item {
                objectName: "nearbyLocating"
                visible: tab.content === "locating"
                Layout.fillWidth: true
                implicitHeight: locatingColumn.implicitHeight + 120
                Column {
                    id: locatingColumn
                    anchors.centerIn: parent
                    spacing: 16
                    KolvaLogo {
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 64
                        animate: locatingColumn.visible
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: screen.texts.locating
                        font.weight: 700
                        color: Theme.scheme.onSurface
                    }
                }
            }
            ErrorView {
                objectName: "nearbyError"
                visible: tab.content === "error"
                Layout.fillWidth: true
                message: tab.errorText
                onRetry: tab.retry()
            }

            // Station lists
            Repeater {
                model: tab.content === "lists" ? tab.mainList : null
                delegate: NearbyScreenCard {
                    objectName: "mainCard" + index
                    Layout.topMargin: index === 0 ? 0 : 10
                }
            }
            Item {
                visible: tab.content === "lists"
                implicitHeight: tab.moreList.count > 0 ? 4 : 24
            }
            SectionHeader {
                objectName: "moreStations"
                visible: tab.content === "lists" && tab.moreList.count > 0
                Layout.fillWidth: true
                title: screen.texts.more
            }
            Repeater {
                model: tab.content === "lists" ? tab.moreList : null
                delegate: NearbyScreenCard {
                    objectName: "moreCard" + index
                    Layout.topMargin: index === 0 ? 0 : 10
                }
            }
            Item {
                visible: tab.content === "lists" && tab.moreList.count > 0
                implicitHeight: 24
            }
        }
    }

    Component {
        id: sectionSpinner
        BusyIndicator { objectName: "sectionSpinner"; implicitWidth: 14; implicitHeight: 14; padding: 0; running: OnScreen.shown }
    }
    Component {
        id: sectionLive
        Row {
            spacing: 6
            LiveDot { anchors.verticalCenter: parent.verticalCenter; size: 6; color: "#0B7F52" }
            Label {
                objectName: "sectionLive"
                anchors.verticalCenter: parent.verticalCenter
                text: tab.liveText
                font.pixelSize: 12
                font.weight: 600
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }

    function runChip(chip) {
        switch (chip.kind) {
        case "onTheGo": return screen.window.openOnTheGo()
        case "home": return HomePlace.goHome(screen)
        case "work": return HomePlace.goToWork(screen)
        case "station": return screen.window.openStation(chip.station)
        }
    }

    component NearbyScreenCard: StationCard {
        required property var model
        required property int index
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        station: model.station
        monitor: model.board
        distance: model.distance
        walkMinutes: model.walkMinutes
        loading: model.loading
        rows: model.rows
        favorites: AppScope.favorites
        clock: AppScope.clock
    }

    component NearbyScreenHeader: RowLayout {
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 10
        spacing: 10
        KolvaLogo { size: 36; animate: false }
        Label {
            text: screen.texts.product
            font.pixelSize: 22
            font.weight: 800
            color: Theme.scheme.onSurface
        }
        Item { Layout.fillWidth: true }
        AbstractButton {
            id: pill
            objectName: "locationPill"
            Layout.maximumWidth: 200
            implicitHeight: 36
            implicitWidth: pillRow.implicitWidth + 24
            hoverEnabled: true
            Accessible.name: screen.texts.pillTooltip
            HoverTip.text: screen.texts.pillTooltip
            HoverTip.hovered: hovered
            onClicked: tab.relocate()
            contentItem: Item {
                RowLayout {
                    id: pillRow
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, pill.width - 24)
                    spacing: 6
                    MaterialIcon {
                        name: tab.live ? "navigation" : "location_off"
                        size: 16
                        color: tab.live ? "#2256FD" : "#B45309"
                    }
                    Label {
                        objectName: "pillText"
                        Layout.fillWidth: true
                        text: tab.pillText
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: 700
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.scheme.onSurface
                    }
                }
            }
            background: Rectangle {
                radius: height / 2
                color: Theme.scheme.surfaceContainerHigh
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: Theme.scheme.onSurface
                    opacity: pill.pressed ? 0.12 : pill.hovered ? 0.06 : 0
                }
            }
        }
        CircleIconButton {
            objectName: "modeButton"
            icon.name: tab.showMap ? "list" : "map"
            tooltip: tab.showMap ? screen.texts.toList : screen.texts.toMap
            size: 44
            onTap: tab.toggleMap()
        }
    }

    component NearbyScreenSearch: AbstractButton {
        id: search
        objectName: "nearbySearch"
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 12
        implicitHeight: 52
        hoverEnabled: true
        Accessible.name: screen.texts.search
        onClicked: screen.window.openStationSearch(null, "")
        contentItem: RowLayout {
            spacing: 10
            Item { implicitWidth: 4 }
            MaterialIcon { name: "search"; size: 22; color: Theme.scheme.onSurfaceVariant }
            Label {
                Layout.fillWidth: true
                text: screen.texts.search
                font.pixelSize: 15
                elide: Text.ElideRight
                color: Theme.scheme.onSurfaceVariant
            }
        }
        background: Rectangle {
            radius: 16
            color: Theme.scheme.surfaceContainerHigh
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Theme.scheme.onSurface
                opacity: search.pressed ? 0.1 : search.hovered ? 0.05 : 0
            }
        }
    }

    component NearbyScreenChip: AbstractButton {
        id: chipButton
        property var chip: ({})
        readonly property bool onTheGo: chip.kind === "onTheGo"
        implicitHeight: 38
        implicitWidth: chipContent.implicitWidth + 28
        hoverEnabled: true
        Accessible.name: chip.label || ""
        HoverTip.text: onTheGo ? screen.texts.onTheGoTooltip : ""
        HoverTip.hovered: hovered
        contentItem: Item {
            Row {
                id: chipContent
                anchors.centerIn: parent
                spacing: 6
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 18
                    name: chipButton.onTheGo ? "directions_walk" : chipButton.chip.kind === "home" ? "home"
                          : chipButton.chip.kind === "work" ? "work" : "star"
                    color: chipButton.onTheGo ? "white" : chipButton.chip.kind === "station" ? "#F59E0B" : "#2256FD"
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chipButton.chip.label || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: 700
                    color: chipButton.onTheGo ? "white" : Theme.scheme.onSurface
                }
            }
        }
        background: Rectangle {
            radius: height / 2
            color: chipButton.onTheGo ? (Theme.dark ? Qt.rgba(0x22 / 255, 0x56 / 255, 0xFD / 255, 0.6) : "#0E1430")
                                      : Theme.scheme.surfaceContainerLow
            border.width: chipButton.onTheGo ? 0 : 1
            border.color: Theme.scheme.outlineVariant
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: chipButton.onTheGo ? "white" : Theme.scheme.onSurface
                opacity: chipButton.pressed ? 0.12 : chipButton.hovered ? 0.06 : 0
            }
        }
    }
}
