import QtQuick
import QtQuick.Controls
import Kolvane

// One stop row of a trip's legs: time column, route column with its node, and the stop.
// `row` is a stop-row map of TripDetailModel; a row with a station id opens it on a tap.
Item {
    id: root
    required property var row
    signal tapped(var diva)

    readonly property bool small: !!row.small
    implicitHeight: Math.max(small ? 30 : 44, content.implicitHeight + (small ? 6 : 12))

    MouseArea {
        anchors.fill: parent
        enabled: root.row.diva !== undefined && root.row.diva !== null
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.tapped(root.row.diva)
    }

    // Time column
    Column {
        id: timeColumn
        x: 0
        width: 66
        anchors.verticalCenter: parent.verticalCenter
        Text {
            objectName: "stopTime"
            width: parent.width
            height: root.small ? 16 : 20
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: root.row.time
            textFormat: Text.PlainText
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            font.pixelSize: root.small ? 12 : 15
            font.weight: root.row.emphasised ? 700 : 400
            color: root.row.late ? "#B45309"
                                 : root.small ? Theme.scheme.onSurfaceVariant : Theme.scheme.onSurface
        }
        Text {
            objectName: "stopPlanned"
            visible: root.row.late
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.row.planned
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.strikeout: true
            color: Theme.scheme.onSurfaceVariant
        }
    }

    // Route column
    Item {
        id: route
        x: 66
        width: 24
        height: parent.height
        Rectangle {
            x: (parent.width - width) / 2
            width: 6
            height: parent.height / 2
            color: root.row.above ? root.row.color : "transparent"
        }
        Rectangle {
            x: (parent.width - width) / 2
            y: parent.height / 2
            width: 6
            height: parent.height - y
            color: root.row.below ? root.row.color : "transparent"
        }
        Rectangle {
            anchors.centerIn: parent
            width: root.small ? 10 : 16
            height: width
            radius: width / 2
            color: root.small ? root.row.color : Theme.scheme.surface
            border.width: root.small ? 2 : 4
            border.color: root.small ? Qt.rgba(1, 1, 1, 0.8) : root.row.color
        }
    }

    // Content
    Row {
        id: content
        x: 66 + 24 + 10
        width: parent.width - x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Label {
            id: nameLabel
            objectName: "stopName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, content.width - (chip.visible ? chip.width + 8 : 0))
            text: root.row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: root.small ? 13 : 15
            font.weight: root.row.emphasised ? 700 : 400
            color: root.small ? Theme.scheme.onSurfaceVariant : Theme.scheme.onSurface
        }
        Rectangle {
            id: chip
            objectName: "stopPlatform"
            visible: root.row.platform.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: chipLabel.implicitWidth + 12
            height: 22
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: Theme.scheme.outlineVariant
            Label {
                id: chipLabel
                anchors.centerIn: parent
                text: root.row.platform
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: 600
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }
}
