import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Templates as T
import Kolvane

// Home tab 3: the user's own board. Everything it shows and decides comes from
// FavoritesTabModel; this file lays out, animates and routes taps.
Page {
    id: screen
    objectName: "favoritesScreen"
    readonly property alias model: tab
    readonly property var texts: tab.texts
    readonly property var window: ApplicationWindow.window

    FavoritesTabModel {
        id: tab
        // Covered by a page (or on another tab): the feed stops.
        shown: screen.visible
    }

    background: Rectangle { color: Theme.scheme.surface }
    header: ToolBar {
        Material.background: Theme.components.appBarBackground
        Material.foreground: Theme.components.appBarForeground
        Material.elevation: 0
        implicitHeight: 56
        leftPadding: Theme.columnInset(width)
        rightPadding: Theme.columnInset(width)
        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: 8
            spacing: 0
            Label {
                objectName: "pageTitle"
                Layout.fillWidth: true
                leftPadding: 20
                text: screen.texts.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.components.appBarTitleSize
                font.weight: Theme.components.appBarTitleWeight
                font.letterSpacing: Theme.components.appBarTitleSpacing
                color: Theme.components.appBarForeground
            }
            IconToolButton {
                objectName: "favoritesAdd"
                Accessible.name: screen.texts.add
                HoverTip.text: screen.texts.add
                HoverTip.hovered: hovered
                contentItem: MaterialIcon { name: "add"; color: Theme.components.appBarForeground }
                onClicked: addSheet.open()
            }
            IconToolButton {
                objectName: "favoritesSettings"
                Accessible.name: screen.texts.settings
                HoverTip.text: screen.texts.settings
                HoverTip.hovered: hovered
                contentItem: MaterialIcon { name: "tune"; color: Theme.components.appBarForeground }
                onClicked: screen.openSettings()
            }
        }
    }

    Flickable {
        id: list
        objectName: "favoritesList"
        anchors.fill: parent
        contentHeight: body.implicitHeight + 24
        boundsBehavior: Flickable.DragOverBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        ScrollBar.vertical: ListScrollBar {}

        PullToRefresh {
            flickable: list
            enabled: screen.visible
            busy: tab.feed ? tab.feed.loading : false
            onRefresh: tab.refresh()
        }

        ReadableColumn {
            id: body

            // 1. Top block
            SetupCard {
                objectName: "setupCard"
                visible: tab.sections.setupCard
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 4
                model: tab
                onAction: function(name) { screen.run(name) }
            }
            QuickActions {
                objectName: "quickActions"
                visible: tab.sections.quickActions
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 12
                tiles: tab.quickActions
                onAction: function(name) { screen.run(name) }
            }
            SectionHeader {
                objectName: "myLinesHeader"
                visible: tab.sections.myLines
                Layout.fillWidth: true
                title: screen.texts.myLines
                trailing: editLink
            }
            PinnedLinesStrip {
                id: linesStrip
                objectName: "favoritesLines"
                visible: tab.sections.myLines
                Layout.fillWidth: true
                disruptions: tab.lineAlerts
                editing: false
            }

            // 2. On my lines
            SectionHeader {
                objectName: "onMyLinesHeader"
                visible: tab.sections.onMyLines
                Layout.fillWidth: true
                title: screen.texts.onMyLines
                trailing: Component {
                    TextLink {
                        objectName: "allDisruptions"
                        text: screen.texts.allDisruptions
                        onClicked: tab.goToTab(4)
                    }
                }
            }
            Rectangle {
                objectName: "onMyLinesCard"
                visible: tab.sections.onMyLines
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: tiles.implicitHeight
                radius: Theme.components.cardRadius
                color: Theme.components.cardBackground
                border.color: Theme.components.cardBorder
                clip: true
                Column {
                    id: tiles
                    width: parent.width
                    Repeater {
                        model: tab.onMyLines
                        delegate: Column {
                            required property var modelData
                            required property int index
                            width: tiles.width
                            Rectangle { visible: index > 0; width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
                            DisruptionTile { width: parent.width; disruption: modelData }
                        }
                    }
                    Rectangle { visible: tab.moreOnMyLines !== ""; width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
                    ListRow {
                        objectName: "moreOnMyLines"
                        visible: tab.moreOnMyLines !== ""
                        width: parent.width
                        height: 44
                        onClicked: tab.goToTab(4)
                        contentItem: RowLayout {
                            Label {
                                Layout.fillWidth: true
                                text: tab.moreOnMyLines
                                textFormat: Text.PlainText
                                font.weight: 700
                                font.pixelSize: 14
                                color: Theme.scheme.onSurface
                            }
                            MaterialIcon { name: "chevron_right"; size: 20; color: Theme.scheme.onSurfaceVariant }
                        }
                    }
                }
            }

            // 3. Bottom block
            SectionHeader {
                objectName: "nearHeader"
                visible: tab.sections.nearHeader
                Layout.fillWidth: true
                title: screen.texts.nearYou
            }
            SectionHeader {
                objectName: "myStationsHeader"
                visible: tab.sections.myStations
                Layout.fillWidth: true
                title: screen.texts.myStations
                trailing: tab.sections.myStationsEdit ? editLink : null
            }
            Repeater {
                model: tab.sections.myStations ? tab.stations : null
                delegate: FavoriteStationRow {
                    required property var modelData
                    objectName: modelData.key
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 12
                    row: modelData
                    feed: tab.feed
                    favorites: tab.favorites
                    onRemove: tab.removeFavorite(modelData.diva)
                }
            }
            NearbySuggestions {
                objectName: "nearbySuggestions"
                visible: tab.sections.nearbyCard
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: tab.sections.nearHeader ? 0 : 4
                Layout.bottomMargin: 12
                stations: tab.nearby
                saveLabel: screen.texts.save
                onSave: function(diva) { tab.addFavorite(diva) }
            }
            DashedAddButton {
                objectName: "favoritesAddStation"
                visible: tab.sections.myStations
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                label: screen.texts.addStation
                onTap: screen.pickFavoriteStation()
            }
            HomeAndSettingsCard {
                objectName: "homeAndSettings"
                visible: tab.sections.myStations
                Layout.fillWidth: true
                Layout.margins: 16
                rows: tab.placeRows
                texts: screen.texts
                onPick: function(name) { screen.run(name) }
                onClear: function(which) { if (which === "home") tab.clearHome(); else tab.clearWork() }
                onSettings: screen.openSettings()
            }
        }
    }

    Component {
        id: editLink
        TextLink {
            objectName: "favoritesEdit"
            text: screen.texts.edit
            onClicked: screen.openEditor()
        }
    }

    FavoritesAddSheet {
        id: addSheet
        objectName: "favoritesAddSheet"
        tabModel: tab
        // The sheet has closed itself; the action runs on the tab.
        onChosen: function(name) { screen.run(name) }
    }

    Component { id: editScreen; FavoritesEditScreen {} }

    // The page navigator the home shell sits on.
    function navigator() {
        let p = screen.parent
        while (p && !(p instanceof T.StackView)) p = p.parent
        return p
    }
    function openEditor() { return screen.navigator().push(editScreen) }
    function openSettings() {
        if (typeof screen.window.openSettings === "function") screen.window.openSettings()
    }
    function pickFavoriteStation() {
        screen.window.openStationSearch(function(page, station) {
            tab.addFavorite(station.diva)
            page.StackView.view.pop()
        }, screen.texts.addFavorite)
    }
    // Runs a named action of the panels and the add sheet.
    function run(name) {
        switch (name) {
        case "station": return pickFavoriteStation()
        case "line": return linesStrip.showPinLinesSheet()
        case "pickHome": return HomePlace.pickHome(screen)
        case "pickWork": return HomePlace.pickWork(screen)
        case "goHome": return HomePlace.goHome(screen)
        case "goToWork": return HomePlace.goToWork(screen)
        case "onTheGo": return screen.window.openOnTheGo()
        }
    }
}
