import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// One planned connection: when to leave, when it arrives, what is late, which lines, and
// the worst major disruption on them. A tap opens the trip.
Rectangle {
    id: root
    // TripCardView and Trip.
    property var card
    property var trip
    signal open()
    readonly property color accent: Theme.scheme.primary
    readonly property color red: "#C62828"

    implicitHeight: content.implicitHeight + 32
    radius: 20
    color: Theme.scheme.surfaceContainerLow
    border.width: card.severe ? 1.5 : (card.fastest ? 2 : 1)
    border.color: card.severe ? Qt.rgba(red.r, red.g, red.b, 0.5)
                              : (card.fastest ? accent : Theme.scheme.outlineVariant)
    clip: true

    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.open()
        Highlight {
            anchors.fill: parent
            clipRadius: root.radius
            pressed: area.pressed
            anchor: area
            active: area.pressed
            color: root.Material.rippleColor
        }
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 0

        // Tags, delays and the countdown.
        RowLayout {
            objectName: "statusRow"
            visible: root.card.statusRow
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            spacing: 8
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: KeyedRows { source: root.card.tags; keyField: "label" }
                    TripTagChip { required property var modelData; tag: modelData }
                }
                Repeater {
                    model: KeyedRows { source: root.card.delayChips }
                    TripDelayChip { required property var modelData; text: modelData }
                }
            }
            Pulse {
                visible: root.card.countdown
                active: root.card.urgent
                color: root.accent
                radius: 8
                spread: 4
                Label {
                    objectName: "countdownText"
                    text: root.card.countdownText
                    font.pixelSize: 13
                    font.weight: root.card.urgent ? 800 : 600
                    color: root.card.urgent ? root.accent : Theme.scheme.onSurfaceVariant
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                objectName: "tripTimes"
                Layout.alignment: Qt.AlignBaseline
                text: root.card.times
                font.pixelSize: 22
                font.weight: 800
                color: Theme.scheme.onSurface
            }
            Label {
                objectName: "tripDelay"
                visible: root.card.delayMark !== ""
                Layout.alignment: Qt.AlignBaseline
                text: root.card.delayMark
                font.pixelSize: 15
                font.weight: 800
                color: Theme.late
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "tripDuration"
                Layout.alignment: Qt.AlignBaseline
                text: root.card.durationText
                font.pixelSize: 14
                font.weight: 600
                color: Theme.scheme.onSurface
            }
        }

        LegStrip {
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            items: root.card.strip
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                objectName: "footerStart"
                Layout.fillWidth: true
                text: root.card.footerStart
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                color: Theme.scheme.onSurfaceVariant
            }
            Label {
                objectName: "footerEnd"
                text: root.card.footerEnd
                font.pixelSize: 13
                color: Theme.scheme.onSurfaceVariant
            }
        }

        Rectangle {
            objectName: "disruptionBox"
            visible: root.card.hasDisruption
            Layout.fillWidth: true
            Layout.topMargin: 12
            implicitHeight: box.implicitHeight + 16
            radius: 10
            color: root.card.severe ? Qt.rgba(root.red.r, root.red.g, root.red.b, 0.08)
                                    : Theme.scheme.surfaceContainerHighest
            RowLayout {
                id: box
                anchors.fill: parent
                anchors.margins: 8
                anchors.leftMargin: 10
                spacing: 10
                Pulse {
                    Layout.alignment: Qt.AlignTop
                    active: root.card.severe
                    color: root.red
                    spread: 4
                    MaterialIcon {
                        name: root.card.severe ? "warning_rounded" : "info_rounded"
                        size: 18
                        color: root.card.severe ? root.red : Theme.scheme.onSurfaceVariant
                    }
                }
                Label {
                    objectName: "disruptionTitle"
                    Layout.fillWidth: true
                    text: root.card.disruptionTitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    font.weight: root.card.severe ? 700 : 500
                    color: root.card.severe ? Theme.scheme.onSurface : Theme.scheme.onSurfaceVariant
                }
            }
        }
    }
}
