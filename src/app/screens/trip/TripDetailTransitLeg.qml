import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kolvane

// A ride of a trip: the boarding row, the line header with the stop summary, notes and the
// follow button, the intermediate stops when expanded, and the exit row.
Column {
    id: root
    required property var leg
    required property var texts
    signal stopTapped(var diva)
    signal lineTapped()
    signal toggled()
    signal follow()

    TripDetailStopLine { width: root.width; row: root.leg.origin; onTapped: diva => root.stopTapped(diva) }

    Item {
        width: root.width
        height: body.implicitHeight + 16
        FlowLinePainter {
            x: 66
            width: 24
            height: parent.height
            color: root.leg.color
            lineWidth: 6
        }
        Column {
            id: body
            x: 66 + 24 + 10
            y: 8
            width: parent.width - x - 8
            spacing: 6

            Item {
                width: parent.width
                height: Math.max(badge.height, routeButton.height)
                LineBadge {
                    id: badge
                    objectName: "legBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    line: root.leg.line
                    kind: root.leg.lineKind
                    size: 24
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.lineTapped()
                    }
                }
                Label {
                    objectName: "legDirection"
                    anchors.left: badge.right
                    anchors.leftMargin: 8
                    anchors.right: routeButton.left
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.leg.direction
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.weight: 700
                }
                IconToolButton {
                    id: routeButton
                    objectName: "legLineButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 36
                    implicitHeight: 36
                    padding: 0
                    Accessible.name: root.texts.lineRoute
                    HoverTip.text: root.texts.lineRoute
                    HoverTip.hovered: hovered
                    contentItem: MaterialIcon { name: "linear_scale_rounded"; size: 20; color: Theme.scheme.primary }
                    onClicked: root.lineTapped()
                }
            }

            // The stop summary; with intermediate stops it opens and closes them.
            AbstractButton {
                id: summary
                objectName: "legSummary"
                enabled: root.leg.expandable
                implicitWidth: summaryRow.implicitWidth
                implicitHeight: 24
                onClicked: root.toggled()
                contentItem: Row {
                    id: summaryRow
                    spacing: 2
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.leg.summary
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: Theme.scheme.onSurfaceVariant
                    }
                    MaterialIcon {
                        objectName: "legChevron"
                        visible: root.leg.expandable
                        anchors.verticalCenter: parent.verticalCenter
                        name: root.leg.expanded ? "expand_less_rounded" : "expand_more_rounded"
                        size: 18
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
                background: null
            }

            Repeater {
                model: KeyedRows { source: root.leg.notes || [] }
                delegate: Row {
                    required property string modelData
                    width: body.width
                    spacing: 6
                    MaterialIcon { name: "info_outline_rounded"; size: 16; color: "#B45309" }
                    Label {
                        objectName: "legNote"
                        width: parent.width - 22
                        text: modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
            }

            AbstractButton {
                id: followButton
                objectName: "legFollow"
                visible: root.leg.follow
                implicitHeight: 34
                implicitWidth: followRow.implicitWidth + 24
                hoverEnabled: true
                Accessible.name: root.texts.follow
                onClicked: root.follow()
                contentItem: Item {
                    Row {
                        id: followRow
                        anchors.centerIn: parent
                        spacing: 6
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "my_location_rounded"
                            size: 16
                            color: Theme.scheme.onSecondaryContainer
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.texts.follow
                            font.pixelSize: 13
                            font.weight: 600
                            color: Theme.scheme.onSecondaryContainer
                        }
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: Theme.scheme.secondaryContainer
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: Theme.scheme.onSecondaryContainer
                        opacity: followButton.pressed ? 0.12 : followButton.hovered ? 0.08 : 0
                    }
                }
            }
        }
    }

    Repeater {
        model: KeyedRows { source: root.leg.stops || []; keyField: "name" }
        delegate: TripDetailStopLine {
            required property var modelData
            objectName: "legStop"
            width: root.width
            row: modelData
            onTapped: diva => root.stopTapped(diva)
        }
    }

    TripDetailStopLine { width: root.width; row: root.leg.destination; onTapped: diva => root.stopTapped(diva) }
}
