import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// Home tab 4: disruptions, lift outages and news under one filter. DisruptionsScreenModel
// decides; this file lays out.
Page {
    id: screen
    objectName: "disruptionsScreen"
    readonly property alias model: vm
    readonly property var texts: vm.texts

    DisruptionsScreenModel { id: vm }

    background: Rectangle { color: Theme.scheme.surface }

    header: Item {
        implicitHeight: 72 + 104
        // Title block and refresh, 72 px, in the readable column.
        RowLayout {
            id: bar
            anchors.top: parent.top
            x: Theme.columnInset(parent.width) + 20
            width: Theme.columnWidth(parent.width) - 36
            height: 72
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 0
                Label {
                    objectName: "disruptionsTitle"
                    Layout.fillWidth: true
                    text: screen.texts.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 28
                    font.weight: 800
                    font.letterSpacing: -0.5
                    color: Theme.scheme.onSurface
                }
                Label {
                    objectName: "disruptionsSource"
                    Layout.fillWidth: true
                    text: vm.sourceLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.weight: 500
                    color: Theme.scheme.onSurfaceVariant
                }
            }
            CircleIconButton {
                objectName: "disruptionsRefresh"
                Layout.alignment: Qt.AlignVCenter
                size: 44
                icon.name: "refresh_rounded"
                tooltip: screen.texts.refresh
                enabled: !vm.loading
                opacity: enabled ? 1 : 0.45
                onTap: vm.refresh()
            }
        }
        // Tabs and filters, 104 px.
        ColumnLayout {
            anchors.top: bar.bottom
            x: Theme.columnInset(parent.width)
            width: Theme.columnWidth(parent.width)
            height: 104
            spacing: 0
            PillTabs {
                id: tabs
                objectName: "disruptionTabs"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
                expand: true
                items: [0, 1, 2]
                selected: vm.tab
                labelOf: function(value) { return vm.tabs.length > value ? vm.tabs[value].label : "" }
                leadingOf: function(value, isSelected) {
                    return vm.tabs.length > value && vm.tabs[value].dot ? redDot : null
                }
                onSelect: value => vm.selectTab(value)
            }
            ListView {
                objectName: "disruptionFilters"
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                orientation: ListView.Horizontal
                spacing: 8
                leftMargin: 16
                rightMargin: 16
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: vm.filters
                delegate: Item {
                    required property var modelData
                    width: pill.implicitWidth
                    height: 52
                    FilterPill {
                        id: pill
                        objectName: "filterPill_" + parent.modelData.key
                        anchors.verticalCenter: parent.verticalCenter
                        label: parent.modelData.label
                        selected: parent.modelData.selected
                        leading: parent.modelData.star ? star : null
                        onTap: vm.selectFilter(parent.modelData.value)
                    }
                }
            }
        }
        Component {
            id: redDot
            Rectangle {
                objectName: "majorDot"
                width: 8
                height: 8
                radius: 4
                color: "#C62828"
            }
        }
        Component {
            id: star
            MaterialIcon { name: "star_rounded"; size: 16; color: "#F59E0B" }
        }
    }

    ErrorView {
        objectName: "disruptionsError"
        anchors.fill: parent
        visible: vm.body === "error"
        message: vm.errorText
        onRetry: vm.refresh()
    }

    BusyIndicator {
        objectName: "disruptionsLoading"
        anchors.centerIn: parent
        visible: vm.body === "loading"
        running: OnScreen.shown
    }

    ListView {
        id: list
        objectName: "disruptionList"
        anchors.fill: parent
        visible: vm.body === "list"
        clip: true
        model: vm.rows
        boundsBehavior: Flickable.DragOverBounds
        // Rows that arrive above the top stay in sight while the user has not scrolled away
        // from it (a list view otherwise keeps the rows in sight and puts new ones above).
        property bool atTop: true
        onMovementEnded: atTop = atYBeginning
        onOriginYChanged: if (atTop && !moving) positionViewAtBeginning()
        // A short or empty tab can still be pulled.
        flickableDirection: Flickable.VerticalFlick
        ScrollBar.vertical: ListScrollBar {}
        header: Item {
            width: ListView.view.width
            height: vm.empty ? empty.implicitHeight + 60 : 0
            visible: vm.empty
            EmptyState {
                id: empty
                objectName: "disruptionsEmpty"
                y: 60
                x: Theme.columnInset(parent.width)
                width: Theme.columnWidth(parent.width)
                icon: vm.emptyState.icon
                title: vm.emptyState.title
                subtitle: vm.emptyState.subtitle
            }
        }
        footer: Item { width: 1; height: vm.empty ? 0 : 32 }

        PullToRefresh {
            flickable: list
            enabled: list.visible
            busy: vm.refreshing
            onRefresh: vm.refresh()
        }

        delegate: Item {
            id: delegate
            required property string key
            required property string kind
            required property var row
            width: ListView.view.width
            implicitHeight: loader.implicitHeight
            Loader {
                id: loader
                x: Theme.columnInset(delegate.width)
                width: Theme.columnWidth(delegate.width)
                sourceComponent: delegate.kind === "banner" ? bannerRow
                               : delegate.kind === "header" ? headerRow : cardRow
            }
            Component {
                id: bannerRow
                Item {
                    implicitHeight: banner.implicitHeight + 16
                    InfoBanner {
                        id: banner
                        objectName: "allClearBanner"
                        x: 16
                        y: 12
                        width: parent.width - 32
                        icon.name: "check_circle_rounded"
                        color: "#0B7F52"
                        title: delegate.row.title
                    }
                }
            }
            Component {
                id: headerRow
                AbstractButton {
                    objectName: "sectionHeader_" + delegate.row.section
                    enabled: delegate.row.collapsible
                    implicitHeight: header.implicitHeight
                    onClicked: vm.toggleSection(delegate.row.section)
                    Accessible.name: delegate.row.title
                    background: null
                    contentItem: SectionHeader {
                        id: header
                        title: delegate.row.title
                        trailing: delegate.row.collapsible ? chevron : null
                        Component {
                            id: chevron
                            MaterialIcon {
                                objectName: "sectionExpand"
                                name: delegate.row.expanded ? "expand_less_rounded" : "expand_more_rounded"
                                size: 22
                                color: Theme.scheme.onSurfaceVariant
                            }
                        }
                    }
                }
            }
            Component {
                id: cardRow
                Item {
                    implicitHeight: card.implicitHeight + delegate.row.gap
                    DisruptionCard {
                        id: card
                        objectName: "disruptionCard_" + delegate.row.section + "_" + delegate.row.number
                        x: 16
                        width: parent.width - 32
                        disruption: delegate.row.disruption
                        compact: delegate.row.compact
                        highlighted: delegate.row.highlighted
                        initiallyExpanded: false
                    }
                }
            }
        }
    }
}
