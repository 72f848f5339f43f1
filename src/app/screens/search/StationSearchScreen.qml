import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The station and line search. With onPick(page, station) it is a picker: a choice calls it
// and closing the page is the callback's business; without, a choice replaces this page by
// the station's board. StationSearchModel decides; this file lays out.
Page {
    id: page
    objectName: "stationSearchPage"
    property var onPick: null
    readonly property alias model: vm
    readonly property var texts: vm.texts

    StationSearchModel {
        id: vm
        text: field.text
        picker: typeof page.onPick === "function"
        title: page.title
        // Once the page is going (popped or replaced), nothing is picked again.
        accepting: page.StackView.index < 0 || page.StackView.status === StackView.Active
        onPicked: station => {
            if (typeof page.onPick === "function") {
                page.onPick(page, station)
            } else {
                const route = StationScreens.route(station)
                page.StackView.view.replace(page, route.page, route.properties)
            }
        }
    }

    background: Rectangle { color: Theme.scheme.surface }

    // The app bar's title is the search field, flush with the back button.
    header: ToolBar {
        Material.background: Theme.components.appBarBackground
        Material.foreground: Theme.components.appBarForeground
        Material.elevation: 0
        implicitHeight: 60
        leftPadding: Theme.columnInset(width)
        rightPadding: Theme.columnInset(width)
        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: 12
            spacing: 0
            IconToolButton {
                objectName: "backButton"
                visible: page.StackView.index > 0
                Accessible.name: page.texts.back
                contentItem: MaterialIcon { name: "arrow_back_rounded"; color: Theme.components.appBarForeground }
                onClicked: page.StackView.view.pop()
            }
            TextField {
                id: field
                objectName: "stationSearchField"
                Layout.fillWidth: true
                focus: true
                leftPadding: 36
                rightPadding: clear.visible ? 40 : 8
                placeholderText: vm.hint
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
                EnterKey.type: Qt.EnterKeySearch
                onAccepted: vm.submit()
                Component.onCompleted: forceActiveFocus()
                MaterialIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search_rounded"
                    size: 22
                    color: Theme.scheme.onSurfaceVariant
                }
                IconToolButton {
                    id: clear
                    objectName: "searchClear"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: vm.showClear
                    Accessible.name: page.texts.clearText
                    contentItem: MaterialIcon { name: "close_rounded"; size: 20; color: Theme.scheme.onSurfaceVariant }
                    onClicked: {
                        field.clear()
                        field.forceActiveFocus()
                    }
                }
            }
        }
    }

    EmptyState {
        objectName: "searchEmpty"
        anchors.fill: parent
        visible: vm.empty
        icon: vm.emptyState.icon
        title: vm.emptyState.title
        subtitle: vm.emptyState.subtitle
    }

    ListView {
        id: list
        objectName: "searchList"
        anchors.fill: parent
        visible: !vm.empty
        clip: true
        model: vm.rows
        footer: Item { width: 1; height: 24 }
        // Rows that arrive above the top stay in sight while the user has not scrolled away
        // from it (a list view otherwise keeps the rows in sight and puts new ones above).
        property bool atTop: true
        onMovementEnded: atTop = atYBeginning
        onOriginYChanged: if (atTop && !moving) positionViewAtBeginning()
        ScrollBar.vertical: ListScrollBar {}
        keyNavigationEnabled: false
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
                sourceComponent: delegate.kind === "header" ? headerRow
                               : delegate.kind === "line" ? lineRow
                               : delegate.kind === "history" ? historyRow : stationRow
            }

            Component {
                id: headerRow
                SectionHeader {
                    title: delegate.row.title
                    trailing: delegate.row.action ? clearButton : null
                    Component {
                        id: clearButton
                        TextButton {
                            objectName: "clearHistory"
                            flat: true
                            text: delegate.row.action
                            onClicked: vm.clearHistory()
                        }
                    }
                }
            }

            Component {
                id: stationRow
                ListRow {
                    objectName: (delegate.key.startsWith("favorite-") ? "favoriteResult" : "stationResult")
                                + delegate.row.number
                    text: delegate.row.name
                    leftPadding: 20
                    rightPadding: 20
                    onClicked: vm.pick(delegate.row.station)
                    contentItem: RowLayout {
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Label {
                                Layout.fillWidth: true
                                text: delegate.row.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 16
                                font.weight: Font.Bold
                                color: Theme.scheme.onSurface
                            }
                            LineBadgeRow {
                                Layout.fillWidth: true
                                visible: delegate.row.lines.length > 0
                                lines: delegate.row.lines
                                max: 10
                                size: 18
                            }
                        }
                        Label {
                            objectName: "stationDistance"
                            visible: delegate.row.distance !== ""
                            text: delegate.row.distance
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: Theme.scheme.onSurfaceVariant
                        }
                    }
                }
            }

            Component {
                id: lineRow
                ListRow {
                    objectName: "lineResult" + delegate.row.number
                    text: delegate.row.line
                    leftPadding: 20
                    rightPadding: 20
                    onClicked: vm.openLine(delegate.row.line)
                    contentItem: RowLayout {
                        spacing: 14
                        LineBadge { line: delegate.row.line; size: 30 }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: delegate.row.terminals
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 15
                                font.weight: Font.Bold
                                color: Theme.scheme.onSurface
                            }
                            Label {
                                Layout.fillWidth: true
                                text: page.texts.lineSubtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 13
                                color: Theme.scheme.onSurfaceVariant
                            }
                        }
                        MaterialIcon { name: "linear_scale_rounded"; size: 22; color: Theme.scheme.onSurfaceVariant }
                    }
                }
            }

            Component {
                id: historyRow
                SwipeToRemove {
                    objectName: "historySwipe" + delegate.row.number
                    implicitHeight: tile.implicitHeight
                    onRemoved: vm.removeHistory(delegate.key)
                    ItemDelegate {
                        id: tile
                        objectName: "historyEntry" + delegate.row.number
                        width: parent.width
                        text: delegate.row.isStation ? delegate.row.name : delegate.row.line
                        leftPadding: 20
                        rightPadding: 8
                        background: Rectangle {
                            color: tile.down ? Theme.scheme.surfaceContainerHigh : Theme.scheme.surface
                        }
                        onClicked: delegate.row.isStation ? vm.pick(delegate.row.station) : vm.openLine(delegate.row.line)
                        contentItem: RowLayout {
                            spacing: 14
                            MaterialIcon {
                                visible: delegate.row.isStation
                                name: "history_rounded"
                                size: 22
                                color: Theme.scheme.onSurfaceVariant
                            }
                            LineBadge {
                                visible: !delegate.row.isStation
                                line: delegate.row.isStation ? "" : delegate.row.line
                                size: 26
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 3
                                Label {
                                    Layout.fillWidth: true
                                    text: delegate.row.isStation ? delegate.row.name : delegate.row.terminals
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 16
                                    font.weight: Font.Bold
                                    color: Theme.scheme.onSurface
                                }
                                LineBadgeRow {
                                    visible: delegate.row.isStation && delegate.row.lines.length > 0
                                    Layout.fillWidth: true
                                    lines: delegate.row.isStation ? delegate.row.lines : []
                                    max: 8
                                    size: 17
                                }
                                Label {
                                    visible: !delegate.row.isStation
                                    text: page.texts.historyLine
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    color: Theme.scheme.onSurfaceVariant
                                }
                            }
                            IconToolButton {
                                objectName: "historyRemove" + delegate.row.number
                                Accessible.name: page.texts.remove
                                HoverTip.text: page.texts.remove
                                HoverTip.hovered: hovered
                                contentItem: MaterialIcon { name: "close_rounded"; size: 20; color: Theme.scheme.onSurfaceVariant }
                                onClicked: vm.removeHistory(delegate.key)
                            }
                        }
                    }
                }
            }
        }
    }
}
