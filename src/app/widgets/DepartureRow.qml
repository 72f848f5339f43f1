import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// One line towards one destination: badge, destination, the next times and a countdown.
// Without `diva` neither row nor badge takes taps; they reach what lies beneath.
Item {
    id: root
    property var group
    property var diva: undefined
    property Clock clock: null
    readonly property alias model: row

    implicitHeight: layout.implicitHeight + 12
    implicitWidth: 360

    DepartureRowModel {
        id: row
        group: root.group
        diva: root.diva
        clock: root.clock
    }

    MouseArea {
        id: rowArea
        objectName: "rowArea"
        anchors.fill: parent
        enabled: row.rowTappable
        onClicked: row.openRide()
        Highlight {
            anchors.fill: parent
            clip: true
            pressed: rowArea.pressed
            anchor: rowArea
            active: rowArea.pressed
            color: root.Material.rippleColor
        }
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 0

        Item {
            Layout.preferredWidth: 44
            Layout.preferredHeight: badge.implicitHeight
            LineBadge {
                id: badge
                objectName: "rowBadge"
                anchors.verticalCenter: parent.verticalCenter
                line: root.group ? root.group.line : ""
                kind: root.group ? root.group.kind : -1
                size: 24
                MouseArea {
                    anchors.fill: parent
                    enabled: row.badgeTappable
                    onClicked: row.openLine()
                }
            }
        }
        Item { Layout.preferredWidth: 8 }
        Label {
            Layout.fillWidth: true
            text: root.group ? root.group.towards : ""
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: 700
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.scheme.onSurface
        }
        Label {
            objectName: "rowFollowing"
            visible: row.hasNext
            Layout.preferredWidth: 58
            horizontalAlignment: Text.AlignRight
            text: row.following
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: 600
            maximumLineCount: 1
            color: Theme.scheme.onSurfaceVariant
        }
        Item { visible: row.hasNext; Layout.preferredWidth: 8 }
        CountdownPill {
            objectName: "rowPill"
            visible: row.hasNext
            departure: row.next
            now: row.reference
            clock: root.clock
        }
        Label {
            objectName: "rowEmpty"
            visible: !row.hasNext
            text: row.emptyText
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Theme.scheme.onSurfaceVariant
        }
    }
}
