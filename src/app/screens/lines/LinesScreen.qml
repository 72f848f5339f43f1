import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// Home tab 2: every line of the network by group with its state, the pinned lines on top.
// Everything it shows and decides comes from LinesTabModel; this file lays out and routes.
Page {
    id: screen
    objectName: "linesScreen"
    readonly property alias model: vm
    title: vm.texts.title
    readonly property real expanded: 128
    readonly property real collapsed: 52
    // The page has scrolled under the bar.
    readonly property bool scrolled: list.contentY > 24

    LinesTabModel { id: vm; text: field.text }

    background: Rectangle { color: Theme.scheme.surface }

    function openSearch() {
        toTop.stop()
        toTop.from = list.contentY
        toTop.start()
        field.forceActiveFocus()
    }
    NumberAnimation {
        id: toTop
        target: list
        property: "contentY"
        to: 0
        duration: 250
        easing.type: Easing.OutCubic
    }

    Flickable {
        id: list
        objectName: "linesList"
        anchors.fill: parent
        // Always scrollable, so that a short page can be pulled as well.
        contentHeight: Math.max(height + 1, body.implicitHeight + screen.expanded)
        boundsBehavior: Flickable.DragOverBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        ScrollBar.vertical: ListScrollBar {}

        PullToRefresh {
            flickable: list
            y: screen.expanded - height - 8
            enabled: screen.visible
            busy: vm.refreshing
            onRefresh: vm.refresh()
        }

        ReadableColumn {
            id: body
            y: screen.expanded

            TextField {
                id: field
                objectName: "linesFilter"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                leftPadding: 44
                rightPadding: text.length > 0 ? 44 : 12
                placeholderText: vm.texts.searchHint
                inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                MaterialIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 22
                    color: Theme.scheme.onSurfaceVariant
                }
                IconToolButton {
                    objectName: "linesFilterClear"
                    visible: field.text.length > 0
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: Language.english ? "Clear" : "Leeren"
                    contentItem: MaterialIcon { name: "close"; size: 20; color: Theme.scheme.onSurfaceVariant }
                    onClicked: field.clear()
                }
            }

            InfoBanner {
                objectName: "linesSummary"
                visible: vm.summary.title !== undefined
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                icon.name: "warning_rounded"
                color: "#C62828"
                pulse: vm.summary.pulse === true
                title: vm.summary.title || ""
                subtitle: vm.summary.subtitle || ""
                tappable: true
                onTap: vm.openDisruptions()
            }

            SectionHeader {
                objectName: "metroHeader"
                visible: vm.metro.count > 0
                Layout.fillWidth: true
                title: vm.texts.metro
            }
            // Two cards a row, each row as tall as its taller card; keyed by line, so a card
            // keeps its press and hover when the others change.
            Flow {
                id: metroCards
                objectName: "metroCards"
                visible: vm.metro.count > 0
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 10
                readonly property real half: Math.floor((width - spacing) / 2)
                // Moves on as cards come and go, so that each card finds the one beside it.
                property int generation: 0
                Repeater {
                    id: metroRepeater
                    model: vm.metro
                    onItemAdded: metroCards.generation++
                    onItemRemoved: metroCards.generation++
                    delegate: LinesMetroCard {
                        required property var modelData
                        required property int index
                        readonly property Item beside: metroCards.generation >= 0 ? metroRepeater.itemAt(index ^ 1) : null
                        objectName: "metroCard_" + line
                        width: metroCards.half
                        height: Math.max(implicitHeight, beside ? beside.implicitHeight : 0)
                        line: modelData.line
                        terminals: modelData.terminals
                        status: modelData.status
                        tone: modelData.tone
                        onOpen: vm.openLine(line)
                        onPin: vm.togglePin(line)
                    }
                }
            }

            Repeater {
                model: vm.grids
                delegate: ColumnLayout {
                    id: group
                    required property var modelData
                    objectName: "linesGroup" + modelData.kind
                    Layout.fillWidth: true
                    spacing: 0
                    SectionHeader {
                        Layout.fillWidth: true
                        title: group.modelData.title
                        trailing: group.modelData.button !== "" ? showAll
                                  : group.modelData.note !== "" ? note : null
                        Component {
                            id: showAll
                            TextButton {
                                objectName: "linesShowAll" + group.modelData.kind
                                flat: true
                                text: group.modelData.button
                                topInset: 0
                                bottomInset: 0
                                implicitHeight: 32
                                onClicked: vm.toggleGroup(group.modelData.kind)
                            }
                        }
                        Component {
                            id: note
                            Label {
                                objectName: "linesNote"
                                text: group.modelData.note
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: Theme.scheme.onSurfaceVariant
                                rightPadding: 8
                            }
                        }
                    }
                    Flow {
                        id: tiles
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        spacing: 8
                        readonly property int columns: group.modelData.columns
                        readonly property real tileWidth: (width - (columns - 1) * 8) / columns - 0.01
                        Repeater {
                            model: KeyedRows { source: group.modelData.tiles; keyField: "line" }
                            delegate: LinesLineTile {
                                required property var modelData
                                objectName: "lineTile_" + modelData.line
                                width: tiles.tileWidth
                                line: modelData.line
                                disrupted: modelData.disrupted
                                tooltip: modelData.tooltip
                                onOpen: vm.openLine(line)
                                onPin: vm.togglePin(line)
                            }
                        }
                    }
                }
            }

            EmptyState {
                objectName: "linesNone"
                visible: vm.nothingFound
                Layout.fillWidth: true
                Layout.topMargin: 48
                icon: "search_off"
                title: vm.texts.none
            }
            Item { implicitHeight: 32 }
        }
    }

    // The collapsing bar: 128 px open, 52 px and the strip once scrolled.
    Rectangle {
        id: bar
        objectName: "linesBar"
        z: 2
        width: parent.width
        height: screen.collapsed + Math.max(screen.collapsed, screen.expanded - screen.collapsed - Math.max(0, list.contentY))
        color: Theme.scheme.surface
        clip: true

        Item {
            id: barColumn
            x: Theme.columnInset(parent.width)
            width: Theme.columnWidth(parent.width)
            height: parent.height

            // Open: the large title and the network status.
            Column {
                id: large
                x: 20
                width: parent.width - 40
                y: 10 - Math.min(Math.max(0, list.contentY), 24)
                opacity: 1 - Math.min(1, Math.max(0, list.contentY) / 24)
                spacing: 2
                Label {
                    objectName: "linesTitle"
                    text: vm.texts.title
                    textFormat: Text.PlainText
                    font.pixelSize: 28
                    font.weight: 800
                    color: Theme.scheme.onSurface
                }
                Label {
                    objectName: "linesStatus"
                    width: parent.width
                    text: vm.status
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 14
                    font.weight: 500
                    color: Theme.scheme.onSurfaceVariant
                }
            }

            // Collapsed: a small title and the search action.
            Label {
                objectName: "linesSmallTitle"
                x: 20
                height: screen.collapsed
                verticalAlignment: Text.AlignVCenter
                text: vm.texts.title
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.weight: 800
                color: Theme.scheme.onSurface
                opacity: screen.scrolled ? 1 : 0
                visible: opacity > 0
                Accessible.ignored: !screen.scrolled
                Behavior on opacity { NumberAnimation { duration: 150 } }
            }
            IconToolButton {
                objectName: "linesSearch"
                anchors.right: parent.right
                anchors.rightMargin: 8
                y: (screen.collapsed - height) / 2
                opacity: screen.scrolled ? 1 : 0
                visible: opacity > 0
                enabled: screen.scrolled
                Accessible.ignored: !screen.scrolled
                Accessible.name: vm.texts.searchTooltip
                HoverTip.text: vm.texts.searchTooltip
                HoverTip.hovered: hovered
                Behavior on opacity { NumberAnimation { duration: 150 } }
                contentItem: MaterialIcon { name: "search"; color: Theme.scheme.onSurface }
                onClicked: screen.openSearch()
            }

            PinnedLinesStrip {
                objectName: "linesStrip"
                anchors.bottom: parent.bottom
                width: parent.width
                height: 52
                disruptions: vm.disruptions
                showStar: true
                editing: false
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: screen.scrolled ? Theme.scheme.outlineVariant : "transparent"
        }
    }
}
