import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The pinned lines as badges in one scrolling row, 52 px high. A tap opens the line (or
// unpins it while editing); a long press drags a badge to a new place. An add button ends
// the row; without pinned lines a prompt takes its place.
Item {
    id: root
    property alias alerts: strip.alerts
    property alias editing: strip.editing
    property alias star: strip.star
    readonly property alias model: strip
    signal addLine()

    implicitHeight: 52
    implicitWidth: 380

    PinnedLinesModel { id: strip }

    readonly property real slot: 64  // width of one chip place

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        contentWidth: row.width
        flickableDirection: Flickable.HorizontalFlick
        interactive: !dragArea.dragging
        clip: true
        visible: strip.lines.length > 0

        Item {
            id: row
            width: chips.count * root.slot + addButton.width
            height: flick.height
            Repeater {
                id: chips
                model: strip.lines
                delegate: Item {
                    id: chip
                    required property var modelData
                    required property int index
                    objectName: "pinnedLine_" + modelData.line
                    width: root.slot
                    height: row.height
                    x: index * root.slot
                    z: dragArea.dragIndex === index ? 2 : 1
                    LineBadge {
                        id: badge
                        anchors.centerIn: parent
                        line: chip.modelData.line
                        size: 30
                    }
                    Rectangle {
                        objectName: "lineAlert"
                        visible: chip.modelData.alert
                        width: 12; height: 12; radius: 6
                        color: "#C62828"
                        border.color: Theme.scheme.surface
                        border.width: 2
                        anchors.right: badge.right
                        anchors.top: badge.top
                        anchors.margins: -4
                    }
                    Rectangle {
                        visible: strip.editing
                        width: 16; height: 16; radius: 8
                        color: Theme.scheme.onSurfaceVariant
                        anchors.right: badge.right
                        anchors.top: badge.top
                        anchors.margins: -6
                        MaterialIcon { anchors.centerIn: parent; name: "close"; size: 12; color: Theme.scheme.surface }
                    }
                }
            }
            MouseArea {
                id: dragArea
                width: chips.count * root.slot
                height: parent.height
                property int dragIndex: -1
                property bool dragging: false
                property real startX: 0
                function indexAt(x) { return Math.max(0, Math.min(chips.count - 1, Math.floor(x / root.slot))) }
                onPressAndHold: function(mouse) {
                    dragIndex = indexAt(mouse.x)
                    startX = mouse.x
                    dragging = true
                }
                onPositionChanged: function(mouse) {
                    if (!dragging) return
                    const item = chips.itemAt(dragIndex)
                    if (item) item.x = dragIndex * root.slot + (mouse.x - startX)
                }
                onReleased: function(mouse) {
                    if (!dragging) return
                    const from = dragIndex
                    const to = indexAt(mouse.x)
                    const item = chips.itemAt(from)
                    dragging = false
                    dragIndex = -1
                    if (item) item.x = Qt.binding(function() { return item.index * root.slot })
                    strip.move(from, to)
                }
                onCanceled: { dragging = false; dragIndex = -1 }
                onClicked: function(mouse) {
                    if (!dragging) strip.tap(chips.itemAt(indexAt(mouse.x)).modelData.line)
                }
            }
            RoundButton {
                id: addButton
                objectName: "pinnedLinesAdd"
                x: chips.count * root.slot + 4
                anchors.verticalCenter: parent.verticalCenter
                width: 40; height: 40
                flat: true
                Accessible.name: strip.addLabel
                contentItem: MaterialIcon { name: "add"; size: 20; color: Theme.scheme.primary }
                background: Rectangle { radius: 20; color: "transparent"; border.color: Theme.scheme.outline }
                onClicked: root.addLine()
            }
        }
    }

    ItemDelegate {
        objectName: "pinnedLinesPrompt"
        visible: strip.lines.length === 0
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        onClicked: root.addLine()
        contentItem: RowLayout {
            spacing: 8
            MaterialIcon { name: "add_circle_outline"; size: 22; color: Theme.scheme.primary }
            Label {
                Layout.fillWidth: true
                text: strip.prompt
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: 600
                color: Theme.scheme.primary
            }
        }
    }
}
