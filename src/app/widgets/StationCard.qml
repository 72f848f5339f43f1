import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// One station with its live departures; a tap opens the station.
Rectangle {
    id: root
    property var station
    property var monitor
    property var distance: undefined
    property var walkMinutes: undefined
    property bool loading: false
    property int rows: 3
    property QtObject favorites: null
    property Clock clock: null
    readonly property alias model: card

    StationCardModel {
        id: card
        station: root.station
        monitor: root.monitor
        distance: root.distance
        walkMinutes: root.walkMinutes
        loading: root.loading
        rows: root.rows
        favorites: root.favorites
    }

    implicitWidth: 380
    implicitHeight: column.implicitHeight
    radius: Theme.components.cardRadius
    color: Theme.components.cardBackground
    border.color: Theme.components.cardBorder
    border.width: 1
    clip: true

    MouseArea {
        id: cardArea
        objectName: "cardArea"
        anchors.fill: parent
        onClicked: card.open()
        Highlight {
            anchors.fill: parent
            clipRadius: root.radius
            pressed: cardArea.pressed
            anchor: cardArea
            active: cardArea.pressed
            color: root.Material.rippleColor
        }
    }

    Column {
        id: column
        width: parent.width

        // Header
        Item {
            width: parent.width
            implicitHeight: header.implicitHeight + 12 + card.headerBottom
            RowLayout {
                id: header
                x: 16
                y: 12
                width: parent.width - 28
                spacing: 0
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    RowLayout {
                        spacing: 4
                        Layout.fillWidth: true
                        Label {
                            objectName: "stationName"
                            Layout.preferredWidth: implicitWidth
                            Layout.maximumWidth: header.width - 60
                            text: root.station ? root.station.name : ""
                            textFormat: Text.PlainText
                            font.pixelSize: 17
                            font.weight: 800
                            font.letterSpacing: -0.2
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.scheme.onSurface
                        }
                        MaterialIcon {
                            objectName: "favoriteStar"
                            visible: card.favorite
                            name: "star_rounded"
                            size: 18
                            color: "#F59E0B"
                        }
                        Item { Layout.fillWidth: true }
                    }
                    LineBadgeRow {
                        objectName: "stationLines"
                        visible: !card.hasLines
                        Layout.topMargin: 6
                        Layout.fillWidth: true
                        lines: root.station ? root.station.lines : []
                        max: 8
                        size: 18
                    }
                    Label {
                        objectName: "stationStatus"
                        visible: card.status !== ""
                        Layout.topMargin: 6
                        text: card.status
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
                MaterialIcon {
                    visible: !card.hasDistance
                    Layout.alignment: Qt.AlignVCenter
                    name: "chevron_right_rounded"
                    color: Theme.scheme.onSurfaceVariant
                }
                ColumnLayout {
                    objectName: "walkBox"
                    visible: card.hasDistance
                    Layout.leftMargin: 8
                    Layout.topMargin: 1
                    Layout.alignment: Qt.AlignTop
                    spacing: 0
                    RowLayout {
                        Layout.alignment: Qt.AlignRight
                        spacing: 2
                        MaterialIcon { name: "directions_walk_rounded"; size: 16; color: Theme.scheme.onSurfaceVariant }
                        Label {
                            objectName: "walkText"
                            text: card.walkText
                            textFormat: Text.PlainText
                            font.weight: 700
                            color: Theme.scheme.onSurface
                        }
                    }
                    Label {
                        objectName: "distanceText"
                        Layout.alignment: Qt.AlignRight
                        text: card.distanceText
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
            }
        }

        // Alert chips
        Item {
            visible: card.hasMajor || card.hasLifts
            width: parent.width
            height: visible ? chips.implicitHeight + 8 : 0
            Flow {
                id: chips
                x: 16
                y: 4
                width: parent.width - 32
                spacing: 6
                AlertChip {
                    objectName: "majorChip"
                    visible: card.hasMajor
                    tint: card.majorColor
                    icon: card.majorIcon
                    text: card.majorText
                }
                AlertChip {
                    objectName: "liftChip"
                    visible: card.hasLifts
                    tint: card.liftColor
                    icon: card.liftIcon
                    text: card.liftText
                }
            }
        }

        LoadingRows {
            objectName: "loadingRows"
            visible: card.placeholders
            width: parent.width
        }

        Repeater {
            model: card.placeholders ? null : card.groups
            DepartureRow {
                required property var modelData
                width: column.width
                group: modelData
                diva: root.station ? root.station.diva : undefined
                clock: root.clock
            }
        }
        Label {
            objectName: "showAll"
            visible: card.showAll !== ""
            leftPadding: 16
            rightPadding: 16
            topPadding: 4
            bottomPadding: 12
            text: card.showAll
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: 700
            color: Theme.scheme.primary
        }
        Item {
            visible: card.hasLines && card.showAll === ""
            width: 1
            height: 8
        }
    }

    component AlertChip: Rectangle {
        id: chip
        property color tint
        property string icon
        property string text
        width: chipRow.implicitWidth + 16
        height: chipRow.implicitHeight + 8
        radius: 8
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.13)
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 4
            MaterialIcon { name: chip.icon; size: 14; color: chip.tint; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 240)
                text: chip.text
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: 700
                color: chip.tint
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    component LoadingRows: Shimmer {
        Column {
            width: parent.width
            topPadding: 12
            bottomPadding: 12
            Repeater {
                model: 3
                Item {
                    width: parent.width
                    height: 34
                    Rectangle { x: 16; y: 6; width: 32; height: 22; radius: 5; color: Theme.scheme.surfaceContainerHighest }
                    Rectangle {
                        x: 66
                        y: 10
                        width: parent.width - 66 - 40 - 50 - 16
                        height: 14
                        radius: 4
                        color: Theme.scheme.surfaceContainerHighest
                    }
                    Rectangle { x: parent.width - 16 - 50; y: 8; width: 50; height: 18; radius: 4; color: Theme.scheme.surfaceContainerHighest }
                }
            }
        }
    }
}
