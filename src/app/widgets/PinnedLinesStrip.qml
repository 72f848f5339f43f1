import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The pinned lines as badges in one scrolling row, 52 px high, in stored order. A tap opens
// the line (or unpins it while editing); press and hold lifts a chip to drag it to a new
// place. An add button ends the row; without pinned lines a prompt takes its place.
Item {
    id: root
    objectName: "pinnedLinesStrip"
    // Line name → Disruption: the chip shows the disruption mark.
    property var disruptions: ({})
    property bool showStar: false
    property bool editing: false
    readonly property alias model: strip

    implicitHeight: 52
    implicitWidth: 380

    PinnedLinesModel { id: strip; disruptions: root.disruptions; editing: root.editing }

    // Opens the pin sheet; it goes again when it closes, so each opening starts blank. The
    // sheet's own handler destroys it: a sheet still open when the strip goes says "closed"
    // once more from its destructor, which reaches a function connected from outside but not
    // the sheet's own handlers, already gone with it.
    function showPinLinesSheet() {
        const sheet = sheetComponent.createObject(root)
        sheet.open()
        return sheet
    }
    Component { id: sheetComponent; PinLinesSheet { onClosed: destroy() } }

    Flickable {
        id: flick
        objectName: "pinnedLinesFlick"
        visible: strip.chips.count > 0
        anchors.fill: parent
        anchors.bottomMargin: 8
        contentWidth: row.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: row.from < 0
        clip: true

        // The wheel scrolls the row sideways, whichever way it turns.
        MouseArea {
            width: flick.contentWidth
            height: flick.height
            acceptedButtons: Qt.NoButton
            onWheel: function(wheel) {
                const delta = wheel.angleDelta.y !== 0 ? wheel.angleDelta.y : wheel.angleDelta.x
                const most = Math.max(0, flick.contentWidth - flick.width)
                flick.contentX = Math.max(0, Math.min(most, flick.contentX - delta * 0.5))
            }
        }

        Item {
            id: row
            readonly property real start: 16 + (root.showStar ? 28 : 0)
            // The slot of each chip (chip and gap), by index.
            property var widths: []
            readonly property real chipsWidth: widths.reduce(function(a, b) { return a + b }, 0)
            // The lifted chip and where it would land; -1 while nothing is dragged.
            property int from: -1
            property int to: -1
            property real dragX: 0
            width: start + chipsWidth + addButton.width + 8
            height: flick.height

            // Chips keep their delegates when others come, go or move: the slots are measured
            // again from the chips as they stand, and once more when the change is through
            // (mid-move, an index can still name the chip that is leaving it).
            function remeasure() {
                measure()
                Qt.callLater(measure)
            }
            function measure() {
                const out = []
                for (let i = 0; i < chips.count; ++i) {
                    const chip = chips.itemAt(i)
                    out.push(chip ? chip.width : 0)
                }
                if (String(out) !== String(widths)) widths = out
            }
            // Where chip i rests: side by side, the lifted one left out, its room kept at `to`.
            function restX(i) {
                let x = start
                for (let j = 0; j < i; ++j) if (j !== from) x += widths[j] || 0
                if (from >= 0 && i > from) {
                    // Counted among the others: make room once `to` is reached.
                    if (i - 1 >= to) x += widths[from] || 0
                } else if (from >= 0 && i < from && i >= to) {
                    x += widths[from] || 0
                }
                return x
            }

            MaterialIcon {
                visible: root.showStar
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                name: "star"
                size: 20
                color: "#2256FD"
            }

            Repeater {
                id: chips
                model: strip.chips
                onItemAdded: row.remeasure()
                onItemRemoved: row.remeasure()
                delegate: Item {
                    id: chip
                    required property var modelData
                    required property int index
                    readonly property bool lifted: row.from === index
                    objectName: "pinnedLine_" + modelData.line
                    width: badge.implicitWidth + (root.editing ? 14 : 8)
                    height: row.height
                    x: lifted ? row.dragX : row.restX(index)
                    z: lifted ? 2 : 1
                    onWidthChanged: row.remeasure()
                    onIndexChanged: row.remeasure()
                    Behavior on x { enabled: !chip.lifted && row.from >= 0; NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label
                    Accessible.onPressAction: strip.tap(modelData.line)

                    Item {
                        id: face
                        width: badge.implicitWidth
                        height: 44
                        anchors.verticalCenter: parent.verticalCenter
                        scale: chip.lifted ? 1.15 : 1.0
                        Behavior on scale { NumberAnimation { duration: 150 } }

                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: -2
                            radius: 12
                            color: Theme.scheme.onSurface
                            opacity: hit.pressed ? 0.12 : hit.containsMouse ? 0.06 : 0
                        }
                        LineBadge {
                            id: badge
                            anchors.verticalCenter: parent.verticalCenter
                            line: chip.modelData.line
                            size: 32
                        }
                        Pulse {
                            objectName: "lineAlert"
                            visible: chip.modelData.marked
                            active: visible
                            color: "#C62828"
                            spread: 5
                            x: badge.width + 4 - 13
                            y: (face.height - badge.height) / 2 + 1
                            Rectangle {
                                width: 13; height: 13; radius: 6.5
                                color: "#C62828"
                                border.color: Theme.scheme.surface
                                border.width: 2
                            }
                        }
                        Rectangle {
                            objectName: "pinRemoveMark"
                            visible: root.editing
                            width: 19; height: 19; radius: 9.5
                            // Over the badge's top right corner, 1 px above its top: it starts
                            // where the name's room ends, so it never covers the name.
                            x: badge.width - badge.look.padding
                            y: (face.height - badge.height) / 2 - 1
                            color: Theme.scheme.onSurface
                            border.color: Theme.scheme.surface
                            border.width: 2
                            MaterialIcon { anchors.centerIn: parent; name: "close"; size: 12; color: Theme.scheme.surface }
                        }
                    }

                    MouseArea {
                        id: hit
                        anchors.fill: parent
                        hoverEnabled: true
                        property bool held: false
                        property real grab: 0
                        onPressAndHold: function(mouse) {
                            held = true
                            preventStealing = true
                            grab = mapToItem(row, mouse.x, mouse.y).x - chip.x
                            row.dragX = chip.x
                            row.to = chip.index
                            row.from = chip.index
                            Haptics.mediumImpact()
                        }
                        onPositionChanged: function(mouse) {
                            if (!held) return
                            const most = row.start + row.chipsWidth - chip.width
                            row.dragX = Math.max(row.start - chip.width / 2,
                                                 Math.min(most + chip.width / 2, mapToItem(row, mouse.x, mouse.y).x - grab))
                            row.to = strip.dropIndex(row.widths, row.from, row.dragX - row.start + chip.width / 2)
                        }
                        onReleased: finish(true)
                        onCanceled: finish(false)
                        onClicked: if (!held) strip.tap(chip.modelData.line)
                        function finish(drop) {
                            if (!held) return
                            const from = row.from
                            const to = row.to
                            held = false
                            preventStealing = false
                            row.from = -1
                            row.to = -1
                            if (drop && to >= 0 && to !== from) strip.move(from, to)
                        }
                    }
                }
            }

            AbstractButton {
                id: addButton
                objectName: "pinnedLinesAdd"
                x: row.start + row.chipsWidth
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                text: strip.texts.pinLine
                Accessible.name: strip.texts.pinLine
                HoverTip.text: strip.texts.pinLine
                HoverTip.hovered: hovered
                hoverEnabled: true
                onClicked: root.showPinLinesSheet()
                background: Highlight {
                    clipRadius: 12
                    pressed: addButton.pressed
                    anchor: addButton
                    active: addButton.down || addButton.visualFocus || addButton.hovered
                    color: addButton.Material.rippleColor
                }
                contentItem: Item {
                    DashedBorderPainter {
                        anchors.centerIn: parent
                        width: 32
                        height: 32
                        color: Theme.scheme.outline
                        radius: 9
                        strokeWidth: 1.5
                    }
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "add"
                        size: 18
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
            }
        }
    }

    RowLayout {
        id: empty
        visible: strip.chips.count === 0
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 8
        spacing: 12
        AbstractButton {
            id: prompt
            objectName: "pinnedLinesPrompt"
            readonly property color accent: Theme.dark ? Theme.scheme.primary : "#1A44CC"
            Layout.preferredHeight: 44
            implicitWidth: promptRow.implicitWidth + 28
            text: strip.texts.pinLine
            hoverEnabled: true
            onClicked: root.showPinLinesSheet()
            background: Item {
                DashedBorderPainter {
                    anchors.fill: parent
                    color: Theme.scheme.outline
                    radius: 12
                    strokeWidth: 1.5
                }
                Highlight {
                    width: parent.width
                    height: parent.height
                    clipRadius: 12
                    pressed: prompt.pressed
                    anchor: prompt
                    active: prompt.down || prompt.visualFocus || prompt.hovered
                    color: prompt.Material.rippleColor
                }
            }
            contentItem: Item {
                Row {
                    id: promptRow
                    anchors.centerIn: parent
                    spacing: 6
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "star_border"
                        size: 20
                        color: prompt.accent
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: strip.texts.pinLine
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        font.weight: 700
                        color: prompt.accent
                    }
                }
            }
        }
        Label {
            objectName: "pinnedLinesHint"
            Layout.fillWidth: true
            text: strip.texts.hint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            lineHeight: 1.3
            font.pixelSize: 12
            color: Theme.scheme.onSurfaceVariant
        }
    }
}
