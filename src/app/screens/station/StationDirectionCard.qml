import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// One line and direction of the live board. Everything shown comes from the card map
// the station screen's view-model computed; taps go back to it.
Rectangle {
    id: root
    required property var card
    required property int row
    signal openLine(int row)
    signal openChip(int row, int chip)
    property string noMoreText
    property string routeTooltip
    property string barrierFreeText

    // The darker amber is too dim on the dark surface.
    readonly property color amber: Theme.dark ? "#F59E0B" : "#B45309"
    readonly property color toneColor: card.tone === "green" ? "#0B7F52"
                                      : card.tone === "amber" ? amber : Theme.scheme.onSurface
    implicitHeight: column.implicitHeight + 24
    radius: Theme.components.cardRadius
    color: Theme.components.cardBackground
    border.color: Theme.components.cardBorder
    border.width: 1

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 10

        ItemDelegate {
            objectName: "cardRow"
            Layout.fillWidth: true
            padding: 0
            implicitHeight: 48
            onClicked: root.openLine(root.row)
            background: null
            contentItem: RowLayout {
                spacing: 12
                LineBadge {
                    objectName: "cardBadge"
                    line: root.card.line
                    kind: root.card.kind
                    size: 28
                    HoverTip.text: root.routeTooltip
                    HoverTip.hovered: badgeHover.hovered
                    HoverHandler { id: badgeHover }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "cardTowards"
                        Layout.fillWidth: true
                        text: root.card.towards
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 16
                        font.weight: 700
                        color: Theme.scheme.onSurface
                    }
                    Label {
                        objectName: "cardSubtitle"
                        Layout.fillWidth: true
                        textFormat: Text.StyledText
                        text: root.plain(root.card.subtitle)
                              + (root.card.delayText !== "" ? "<b><font color='" + root.amber + "'>" + root.plain(root.card.delayText) + "</font></b>" : "")
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 12
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
                MaterialIcon {
                    visible: root.card.barrierFree
                    name: "accessible"
                    size: 18
                    color: Theme.scheme.onSurfaceVariant
                    HoverTip.text: root.barrierFreeText
                    HoverTip.hovered: a11yHover.hovered
                    HoverHandler { id: a11yHover }
                }
                Row {
                    visible: root.card.hasCountdown
                    spacing: 2
                    Label {
                        objectName: "cardCountdown"
                        text: root.card.countdownText
                        font.pixelSize: root.card.countdownLarge ? 28 : 22
                        font.weight: 800
                        color: root.toneColor
                    }
                    Label {
                        visible: root.card.countdownMin
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 4
                        text: " min"
                        font.pixelSize: 12
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
            }
        }

        Label {
            objectName: "noMoreDepartures"
            visible: root.card.chips.length === 0
            text: root.noMoreText
            font.pixelSize: 13
            color: Theme.scheme.onSurfaceVariant
        }
        ListView {
            objectName: "chipStrip"
            visible: root.card.chips.length > 0
            Layout.fillWidth: true
            Layout.preferredHeight: root.card.stripHeight
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            interactive: contentWidth > width
            // Keyed by run: a chip that stays keeps its delegate, so the strip keeps its place
            // and an open tooltip stays open over a tick.
            model: KeyedRows { source: root.card.chips; keyField: "key" }
            delegate: AbstractButton {
                id: chip
                required property var modelData
                required property int index
                objectName: "timeChip" + index
                height: root.card.stripHeight
                implicitWidth: chipColumn.implicitWidth + 20
                onClicked: root.openChip(root.row, index)
                HoverTip.text: chip.modelData.tooltip
                HoverTip.hovered: chip.hovered
                background: Rectangle {
                    radius: 10
                    color: chip.modelData.first ? (Theme.dark ? Qt.rgba(0x22 / 255, 0x56 / 255, 0xFD / 255, 0.25) : "#EAF0FF")
                                                : Theme.scheme.surfaceContainerHigh
                }
                contentItem: Item {
                    Column {
                        id: chipColumn
                        anchors.centerIn: parent
                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            Label {
                                text: chip.modelData.label
                                font.pixelSize: 14
                                font.weight: chip.modelData.first ? 800 : 600
                                color: chip.modelData.first && !Theme.dark ? "#1A44CC" : Theme.scheme.onSurface
                            }
                            Label {
                                visible: chip.modelData.delayMark > 0
                                text: " +" + chip.modelData.delayMark
                                font.pixelSize: 11
                                font.weight: 700
                                color: root.amber
                            }
                        }
                        Label {
                            visible: chip.modelData.otherTowards !== ""
                            text: chip.modelData.otherTowards
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            color: Theme.scheme.onSurfaceVariant
                        }
                    }
                }
            }
        }
    }

    function plain(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
