import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// Reorder and remove pinned lines and favourite stations. Every change is stored at once;
// "Done" only closes the page.
Page {
    id: page
    objectName: "favoritesEditScreen"
    readonly property alias model: editor
    readonly property var texts: editor.texts
    readonly property real rowHeight: 64

    FavoritesEditorModel { id: editor }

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
            anchors.rightMargin: 12
            Label {
                objectName: "pageTitle"
                Layout.fillWidth: true
                leftPadding: 20
                text: page.texts.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.components.appBarTitleSize
                font.weight: Theme.components.appBarTitleWeight
                color: Theme.components.appBarForeground
            }
            Button {
                objectName: "editDone"
                text: page.texts.done
                highlighted: true
                Material.elevation: 0
                onClicked: page.StackView.view.pop()
                background: Rectangle { implicitHeight: 36; implicitWidth: 72; radius: 18; color: Theme.scheme.primary }
                contentItem: Label {
                    text: page.texts.done
                    textFormat: Text.PlainText
                    font.weight: 700
                    color: Theme.scheme.onPrimary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
    Keys.onBackPressed: page.StackView.view.pop()

    Flickable {
        anchors.fill: parent
        contentHeight: body.implicitHeight + 24
        interactive: !stationDrag.active
        clip: true
        ReadableColumn {
            id: body
            SectionHeader {
                Layout.fillWidth: true
                title: page.texts.myLines
                trailing: editor.linesHint !== "" ? linesHint : null
            }
            PinnedLinesStrip {
                objectName: "editLines"
                Layout.fillWidth: true
                editing: true
                disruptions: ({})
            }
            SectionHeader {
                Layout.fillWidth: true
                title: page.texts.myStations
                trailing: editor.stationsHint !== "" ? stationsHint : null
            }
            Rectangle {
                objectName: "editStations"
                visible: editor.count > 0
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: editor.count * page.rowHeight
                radius: Theme.components.cardRadius
                color: Theme.components.cardBackground
                border.color: Theme.components.cardBorder
                Repeater {
                    id: rows
                    model: editor.stations
                    delegate: Rectangle {
                        id: entry
                        required property var modelData
                        required property int index
                        objectName: "editRow" + index
                        width: parent.width
                        height: page.rowHeight
                        // While another row is dragged, the rows between make room for it.
                        readonly property int place: {
                            const from = stationDrag.from, to = stationDrag.to
                            if (from < 0 || index === from) return index
                            if (from < index && index <= to) return index - 1
                            if (to <= index && index < from) return index + 1
                            return index
                        }
                        y: place * page.rowHeight
                        Behavior on y {
                            enabled: stationDrag.from >= 0 && !handle.active
                            NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
                        }
                        onYChanged: if (handle.active) stationDrag.to = Math.max(0, Math.min(editor.count - 1, Math.round(y / page.rowHeight)))
                        z: handle.active ? 2 : 1
                        color: handle.active ? Theme.scheme.surfaceContainerHigh : "transparent"
                        radius: Theme.components.cardRadius
                        Rectangle {
                            visible: entry.index > 0 && !handle.active
                            width: parent.width; height: 1
                            color: Theme.scheme.outlineVariant
                        }
                        RowLayout {
                            anchors.fill: parent
                            anchors.rightMargin: 4
                            spacing: 4
                            Item {
                                objectName: "dragHandle"
                                Layout.preferredWidth: 44
                                Layout.preferredHeight: 44
                                MaterialIcon { anchors.centerIn: parent; name: "drag_indicator"; color: Theme.scheme.onSurfaceVariant }
                                DragHandler {
                                    id: handle
                                    target: entry
                                    xAxis.enabled: false
                                    yAxis.minimum: 0
                                    yAxis.maximum: (editor.count - 1) * page.rowHeight
                                    dragThreshold: 0
                                    onActiveChanged: {
                                        if (active) {
                                            stationDrag.from = entry.index
                                            stationDrag.to = entry.index
                                            stationDrag.active = true
                                            return
                                        }
                                        const to = Math.max(0, Math.min(editor.count - 1, Math.round(entry.y / page.rowHeight)))
                                        const from = entry.index
                                        stationDrag.active = false
                                        stationDrag.from = -1
                                        stationDrag.to = -1
                                        entry.y = Qt.binding(function() { return entry.place * page.rowHeight })
                                        editor.move(from, to)
                                    }
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 4
                                Label {
                                    Layout.fillWidth: true
                                    text: entry.modelData.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 15
                                    font.weight: 700
                                    color: Theme.scheme.onSurface
                                }
                                LineBadgeRow { Layout.fillWidth: true; lines: entry.modelData.lines; max: 6; size: 18 }
                            }
                            IconToolButton {
                                objectName: "editRemove" + entry.index
                                Accessible.name: entry.modelData.removeTooltip
                                HoverTip.text: entry.modelData.removeTooltip
                                HoverTip.hovered: hovered
                                contentItem: MaterialIcon { name: "remove_circle_outline"; color: "#C62828" }
                                onClicked: editor.remove(entry.modelData.diva)
                            }
                        }
                    }
                }
            }
            Label {
                objectName: "editNoStations"
                visible: editor.count === 0
                Layout.leftMargin: 20
                Layout.topMargin: 4
                text: page.texts.noStations
                textFormat: Text.PlainText
                color: Theme.scheme.onSurfaceVariant
            }
            DashedAddButton {
                objectName: "editAddStation"
                Layout.fillWidth: true
                Layout.margins: 16
                label: page.texts.addStation
                onTap: {
                    const view = page.StackView.view
                    ApplicationWindow.window.openStationSearch(function(search, station) {
                        editor.add(station.diva)
                        view.pop()
                    }, page.texts.addFavorite)
                }
            }
        }
    }
    QtObject {
        id: stationDrag
        property bool active: false
        property int from: -1
        property int to: -1
    }

    Component { id: linesHint; HintText { text: editor.linesHint } }
    Component { id: stationsHint; HintText { text: editor.stationsHint } }
}
