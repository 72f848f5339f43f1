import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The place picker: the search field in the app bar over one list. Opened by
// PlaceSearchScreen::pick, which waits for the model's answer.
Page {
    id: page
    objectName: "placeSearchPage"
    property bool allowCurrent: true
    property bool allowSaved: true
    readonly property alias model: vm

    PlaceSearchModel {
        id: vm
        title: page.title
        allowCurrent: page.allowCurrent
        allowSaved: page.allowSaved
        // The answer is given: the picker goes.
        onFinished: function(chosen) {
            const view = page.StackView.view
            if (chosen && view && view.currentItem === page) view.pop()
        }
    }
    // Leaving through back or Escape answers "nothing".
    StackView.onRemoved: vm.cancel()
    StackView.onActivated: field.forceActiveFocus()
    Component.onCompleted: vm.text = ""

    background: Rectangle { color: Theme.scheme.surface }
    header: ToolBar {
        Material.background: Theme.components.appBarBackground
        Material.foreground: Theme.components.appBarForeground
        Material.elevation: 0
        implicitHeight: 64
        leftPadding: Theme.columnInset(width)
        rightPadding: Theme.columnInset(width)
        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: 12
            spacing: 4
            IconToolButton {
                objectName: "backButton"
                Accessible.name: vm.texts.back
                contentItem: MaterialIcon { name: "arrow_back_rounded"; color: Theme.components.appBarForeground }
                onClicked: page.StackView.view.pop()
            }
            TextField {
                id: field
                objectName: "placeSearchField"
                Layout.fillWidth: true
                focus: true
                placeholderText: page.title
                leftPadding: 40
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                EnterKey.type: Qt.EnterKeySearch
                onTextChanged: vm.text = text
                onAccepted: vm.submit()
                MaterialIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search_rounded"
                    size: 22
                    color: Theme.scheme.onSurfaceVariant
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "placeList"
        anchors.fill: parent
        clip: true
        model: vm.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ListScrollBar {}
        delegate: Item {
            id: row
            required property int index
            required property string key
            required property var modelData
            objectName: "placeRow_" + key
            width: ListView.view.width
            height: loader.item ? loader.item.implicitHeight : 0
            Loader {
                id: loader
                x: Theme.columnInset(row.width)
                width: Theme.columnWidth(row.width)
                sourceComponent: {
                    switch (row.modelData.kind) {
                    case "header": return headerRow
                    case "station": return stationRow
                    case "place": return remoteRow
                    case "recent": return recentRow
                    case "empty": return emptyRow
                    default: return ownRow
                    }
                }
            }

            Component {
                id: headerRow
                SectionHeader {
                    title: row.modelData.title
                    trailing: row.modelData.clear ? clearButton : (row.modelData.spinner ? spinner : null)
                }
            }
            Component {
                id: clearButton
                TextButton {
                    objectName: "clearHistory"
                    flat: true
                    text: vm.texts.clearHistory
                    onClicked: vm.clearRecent()
                }
            }
            Component {
                id: spinner
                BusyIndicator { objectName: "remoteSpinner"; implicitWidth: 22; implicitHeight: 22; padding: 0; running: OnScreen.shown }
            }
            Component {
                id: stationRow
                ListRow {
                    objectName: "placeStation"
                    implicitHeight: Math.max(64, stationContent.implicitHeight + 16)
                    onClicked: vm.choose(row.index)
                    contentItem: RowLayout {
                        id: stationContent
                        spacing: 16
                        Rectangle {
                            Layout.preferredWidth: 40
                            Layout.preferredHeight: 40
                            radius: 20
                            color: Theme.scheme.secondaryContainer
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: row.modelData.icon
                                size: 22
                                color: Theme.scheme.onSecondaryContainer
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 5
                            Label {
                                Layout.fillWidth: true
                                text: row.modelData.station.name
                                textFormat: Text.PlainText
                                font.weight: 700
                                elide: Text.ElideRight
                                color: Theme.scheme.onSurface
                            }
                            LineBadgeRow {
                                Layout.fillWidth: true
                                visible: row.modelData.station.lines.length > 0
                                lines: row.modelData.station.lines
                                max: 8
                                size: 17
                            }
                        }
                    }
                }
            }
            Component {
                id: remoteRow
                PlaceTile {
                    objectName: "placeRemote"
                    place: row.modelData.place
                    location: AppScope.location
                    onTap: vm.choose(row.index)
                }
            }
            Component {
                id: recentRow
                SwipeToRemove {
                    objectName: "placeRecent"
                    implicitHeight: tile.implicitHeight
                    onRemoved: vm.removeRecent(row.index)
                    PlaceTile {
                        id: tile
                        objectName: "recentTile"
                        width: parent.width
                        place: row.modelData.place
                        location: AppScope.location
                        trailing: removeButton
                        onTap: vm.choose(row.index)
                    }
                }
            }
            Component {
                id: removeButton
                CircleIconButton {
                    objectName: "removeRecent"
                    icon.name: "close_rounded"
                    tooltip: vm.texts.removeRecent
                    size: 36
                    onTap: vm.removeRecent(row.index)
                }
            }
            Component {
                id: emptyRow
                Item {
                    implicitHeight: state.implicitHeight + 40 + 24
                    EmptyState {
                        id: state
                        objectName: "placeEmpty"
                        y: 40
                        width: parent.width
                        icon: row.modelData.icon
                        title: row.modelData.title
                        subtitle: row.modelData.subtitle
                    }
                }
            }
            // "My location", home and work.
            Component {
                id: ownRow
                ListRow {
                    objectName: "placeOwn"
                    implicitHeight: 64
                    onClicked: vm.choose(row.index)
                    contentItem: RowLayout {
                        spacing: 16
                        Rectangle {
                            Layout.preferredWidth: 40
                            Layout.preferredHeight: 40
                            radius: 20
                            color: Theme.scheme.primaryContainer
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: row.modelData.icon
                                size: 22
                                color: Theme.scheme.onPrimaryContainer
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label {
                                Layout.fillWidth: true
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                font.weight: 700
                                elide: Text.ElideRight
                                color: Theme.scheme.onSurface
                            }
                            Label {
                                Layout.fillWidth: true
                                visible: text !== ""
                                text: row.modelData.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.scheme.onSurfaceVariant
                            }
                        }
                    }
                }
            }
        }
    }
}
