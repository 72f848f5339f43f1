import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The shared components side by side, for screenshots and clicks.
ApplicationWindow {
    id: window
    width: 430
    height: 900
    visible: true
    title: "Widgets"
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.scheme.primary
    Material.background: Theme.scheme.surface
    Material.foreground: Theme.scheme.onSurface
    color: Theme.scheme.surface

    property string selectedMode: "bus"
    property int selects: 0
    property int bannerTaps: 0
    property int retries: 0
    property var modes: ["all", "tram", "bus"]

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 8

            SectionHeader {
                Layout.fillWidth: true
                title: Language.pick("My lines", "Meine Linien")
                trailing: Component {
                    CircleIconButton { icon.name: "add_rounded"; tooltip: "Add"; size: 32 }
                }
            }
            PillTabs {
                objectName: "pillTabs"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                expand: true
                items: window.modes
                selected: window.selectedMode
                labelOf: function(v) {
                    return v === "all" ? Language.pick("All", "Alle") : v === "tram" ? "Tram" : "Bus"
                }
                leadingOf: function(v, isSelected) { return v === "tram" ? tramIcon : null }
                onSelect: function(value) { window.selectedMode = value; window.selects++ }
            }
            Component {
                id: tramIcon
                MaterialIcon { name: "tram_rounded"; size: 18; color: Theme.scheme.primary }
            }
            Flow {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 8
                FilterPill { label: Language.pick("Now", "Jetzt"); selected: true }
                FilterPill { label: "U-Bahn"; selected: false }
                FilterPill {
                    label: Language.pick("Lifts", "Aufzüge")
                    leading: Component { MaterialIcon { name: "elevator_rounded"; size: 16; color: Theme.scheme.onSurfaceVariant } }
                }
            }
            InfoBanner {
                objectName: "tapBanner"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                icon.name: "warning_rounded"
                color: Theme.badge
                title: Language.pick("3 disruptions on your lines", "3 Störungen auf deinen Linien")
                subtitle: "U6, 13A, 49"
                tappable: true
                onTap: window.bannerTaps++
            }
            InfoBanner {
                objectName: "plainBanner"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                icon.name: "info_rounded"
                title: Language.pick("Departures are updated every 10 seconds.",
                                     "Abfahrten werden alle 10 Sekunden aktualisiert.")
            }
            InfoBanner {
                objectName: "trailingBanner"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                icon.name: "schedule_rounded"
                color: Theme.soon
                title: Language.pick("Live", "Live")
                tappable: true
                trailing: Component { LiveDot { size: 10 } }
            }
            DashedAddButton {
                objectName: "dashedAdd"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                label: Language.pick("Add station", "Station hinzufügen")
            }
            RowLayout {
                Layout.leftMargin: 16
                spacing: 12
                CircleIconButton { icon.name: "arrow_back_rounded"; tooltip: "Back" }
                CircleIconButton { icon.name: "star_outline_rounded"; tooltip: "Star" }
                CircleIconButton { icon.name: "my_location_rounded"; tooltip: "Here" }
                LiveDot { size: 10; t: 0.4 }
                LiveDot { size: 14; color: Theme.late }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 250
                spacing: 0
                ErrorView {
                    objectName: "errorView"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    message: Language.pick("No connection to the server.", "Keine Verbindung zum Server.")
                    onRetry: window.retries++
                }
                EmptyState {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    icon: "star_outline_rounded"
                    title: Language.pick("No favourites yet", "Noch keine Favoriten")
                    subtitle: Language.pick("Star a station to see it here.", "Markiere eine Station mit dem Stern.")
                }
            }
        }
    }

    SnackBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
