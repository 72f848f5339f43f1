import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// One major disruption on the user's lines; a tap shows the full card in a sheet.
Item {
    id: root
    property var disruption
    readonly property alias model: tile
    readonly property alias sheet: sheet

    DisruptionTileModel {
        id: tile
        disruption: root.disruption
    }

    implicitWidth: 380
    implicitHeight: row.implicitHeight + 24

    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: sheet.open()
        Highlight {
            anchors.fill: parent
            clip: true
            pressed: area.pressed
            anchor: area
            active: area.pressed
            color: root.Material.rippleColor
        }
    }

    RowLayout {
        id: row
        x: 14
        y: 12
        width: parent.width - 22
        spacing: 0
        Rectangle {
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            Layout.alignment: Qt.AlignTop
            radius: 12
            color: tile.boxTint
            MaterialIcon {
                anchors.centerIn: parent
                name: tile.planned ? "event_rounded" : "warning_rounded"
                size: 20
                color: tile.accent
            }
        }
        Item { Layout.preferredWidth: 12 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                Repeater {
                    model: KeyedRows { source: tile.badgeLines }
                    LineBadge {
                        required property string modelData
                        Layout.rightMargin: 4
                        line: modelData
                        size: 20
                    }
                }
                Label {
                    visible: tile.moreLines !== ""
                    Layout.rightMargin: 4
                    text: tile.moreLines
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.scheme.onSurfaceVariant
                }
                Label {
                    objectName: "tileHeader"
                    Layout.leftMargin: 2
                    Layout.fillWidth: true
                    text: tile.header
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: 800
                    font.letterSpacing: 0.4
                    color: tile.accent
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Label {
                objectName: "tileTitle"
                Layout.topMargin: 4
                Layout.fillWidth: true
                text: tile.shortTitle
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: 800
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.scheme.onSurface
            }
            Label {
                visible: tile.firstLine !== ""
                Layout.fillWidth: true
                text: tile.firstLine
                textFormat: Text.PlainText
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.scheme.onSurfaceVariant
            }
        }
        MaterialIcon {
            name: "chevron_right_rounded"
            color: Theme.scheme.onSurfaceVariant
        }
    }

    BottomSheet {
        id: sheet
        objectName: "disruptionSheet"
        Item {
            width: parent.width
            implicitHeight: sheetCard.implicitHeight + 24
            DisruptionCard {
                id: sheetCard
                objectName: "sheetCard"
                x: 16
                width: parent.width - 32
                disruption: root.disruption
                compact: false
                highlighted: false
                initiallyExpanded: true
            }
        }
    }
}
