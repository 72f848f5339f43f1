import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// Every state of the shared components, in three columns, for screenshots and clicks.
// The test provides: clock, rows, cards, places, stations, location, favorites, notices.
ApplicationWindow {
    id: window
    width: 1280
    height: 1020
    visible: true
    title: "Components"
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.scheme.primary
    Material.background: Theme.scheme.surface
    Material.foreground: Theme.scheme.onSurface
    color: Theme.scheme.surface

    component Caption: Label {
        Layout.leftMargin: 16
        Layout.topMargin: 6
        font.pixelSize: 11
        font.weight: 800
        font.letterSpacing: 0.6
        color: Theme.scheme.onSurfaceVariant
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        // Column 1: animations, badges, markers, departure rows
        ColumnLayout {
            Layout.preferredWidth: 410
            Layout.maximumWidth: 410
            Layout.alignment: Qt.AlignTop
            spacing: 4

            Caption { text: "LOGO · LOADING · FLAGS · PULSE" }
            RowLayout {
                Layout.leftMargin: 16
                spacing: 12
                KolvaLogo { objectName: "logoStill"; size: 40 }
                KolvaLogo { objectName: "logoAnimated"; size: 40; animate: true }
                CountryFlag { objectName: "flagAt"; size: 26; usa: false }
                CountryFlag { objectName: "flagUs"; size: 26; usa: true }
                Pulse {
                    active: true
                    radius: 999
                    spread: 10
                    Rectangle { width: 20; height: 20; radius: 10; color: Theme.soon }
                }
                KolvaLoading { label: Language.pick("Loading…", "Lädt…") }
            }
            Caption { text: "BADGES" }
            Flow {
                Layout.leftMargin: 16
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: ["U1", "U2", "U3", "U4", "U6", "13A", "49", "D", "N25", "S7", "REX7", "WLB", "Black"]
                    LineBadge { required property string modelData; line: modelData; size: 24 }
                }
                LineBadge { objectName: "walkBadge"; line: "U4"; kind: LineKind.walk; size: 24 }
            }
            LineBadgeRow {
                objectName: "badgeRow"
                Layout.leftMargin: 16
                Layout.fillWidth: true
                lines: ["U1", "U2", "5", "O", "80A", "82A", "N1", "N6", "S1", "S2"]
                max: 8
                size: 18
            }
            Caption { text: "VEHICLES · FLOW LINES" }
            RowLayout {
                Layout.leftMargin: 16
                spacing: 10
                VehicleMarker { objectName: "markerIcon"; color: "#E3000F"; kind: LineKind.tram; size: 32; shadow: true }
                VehicleMarker { objectName: "markerHorse"; color: "#A862A4"; kind: LineKind.metro; emoji: "🐎"; size: 32 }
                VehicleMarker { color: "#0A295D"; kind: LineKind.bus; emoji: "☀️"; size: 32; shadow: true }
                VehicleMarker { objectName: "markerMissing"; color: "#6B7280"; kind: LineKind.bus; emoji: "🚲"; size: 32 }
                FlowScope {
                    width: 120
                    height: 60
                    Row {
                        spacing: 8
                        Repeater {
                            model: 3
                            Column {
                                required property int index
                                FlowLinePainter { width: 24; height: 30; color: "#E3000F"; lineWidth: 6; dashed: index === 2; offset: 0; drawTop: index !== 1 }
                                FlowLinePainter { width: 24; height: 30; color: "#E3000F"; lineWidth: 6; dashed: index === 2; offset: 30; flowing: index !== 1 }
                            }
                        }
                    }
                }
                FlowLinePainter { objectName: "stillFlow"; width: 24; height: 60; color: "#1D6FE0"; lineWidth: 6 }
            }
            Caption { text: "DEPARTURE ROWS" }
            Repeater {
                model: rows
                DepartureRow {
                    required property var modelData
                    required property int index
                    objectName: "row" + index
                    Layout.fillWidth: true
                    group: modelData
                    diva: index === 0 ? undefined : 4939
                    clock: galleryClock
                }
            }
        }

        // Column 2: station cards and place tiles
        Flickable {
            Layout.preferredWidth: 410
            Layout.maximumWidth: 410
            Layout.fillHeight: true
            contentHeight: cards.implicitHeight
            clip: true
            ColumnLayout {
                id: cards
                width: parent.width
                spacing: 8
                Caption { text: "STATION CARDS" }
                Repeater {
                    model: cardStates
                    StationCard {
                        required property var modelData
                        required property int index
                        objectName: "card" + index
                        Layout.fillWidth: true
                        station: modelData.station
                        monitor: modelData.monitor
                        distance: modelData.distance
                        walkMinutes: modelData.walk
                        loading: modelData.loading
                        rows: 3
                        favorites: favoriteStore
                        clock: galleryClock
                    }
                }
                Caption { text: "PLACES" }
                Repeater {
                    model: places
                    PlaceTile {
                        required property var modelData
                        required property int index
                        objectName: "place" + index
                        Layout.fillWidth: true
                        place: modelData
                        stations: stationLookup
                        location: liveLocation
                        trailing: index === 1 ? starButton : null
                    }
                }
                Component { id: starButton; CircleIconButton { icon.name: "star_outline_rounded"; tooltip: "Save"; size: 32 } }
            }
        }

        // Column 3: disruption cards and tiles
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: notes.implicitHeight
            clip: true
            ColumnLayout {
                id: notes
                width: parent.width
                spacing: 8
                Caption { text: "DISRUPTIONS" }
                Repeater {
                    model: cardNotices
                    DisruptionCard {
                        required property var modelData
                        required property int index
                        objectName: "notice" + index
                        Layout.fillWidth: true
                        Layout.leftMargin: 8
                        Layout.rightMargin: 8
                        disruption: modelData
                        highlighted: index === 0
                        initiallyExpanded: index === 1
                    }
                }
                Repeater {
                    model: compactNotices
                    DisruptionCard {
                        required property var modelData
                        required property int index
                        objectName: "compact" + index
                        Layout.fillWidth: true
                        Layout.leftMargin: 8
                        Layout.rightMargin: 8
                        disruption: modelData
                        compact: true
                    }
                }
                Repeater {
                    model: tileNotices
                    DisruptionTile {
                        required property var modelData
                        required property int index
                        objectName: "tile" + index
                        Layout.fillWidth: true
                        disruption: modelData
                    }
                }
            }
        }
    }
}
