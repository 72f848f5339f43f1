import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// One stop of the line: the flowing route line with the stop's node, the name with its
// lift notice and other lines, and the countdown of the next arrival.
// `row` and `live` are one row of LineScreenModel.stops: what stays, and what follows the boards.
Rectangle {
    id: root
    property var row: ({})
    property var live: ({})
    property int count: 0
    property color lineColor
    property var texts: ({})
    // What the row lies on.
    property color backdrop: Theme.scheme.surfaceContainerLow
    signal tapped()
    signal arrivalTapped()
    signal lineTapped(string line)

    readonly property bool major: !!row.major
    implicitHeight: 64
    color: row.highlighted ? Qt.rgba(0x22 / 255, 0x56 / 255, 0xFD / 255, 0.07) : "transparent"
    Behavior on color { ColorAnimation { duration: 200 } }

    MouseArea {
        anchors.fill: parent
        enabled: !!root.row.hasStation
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.tapped()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Item {
            objectName: "track"
            Layout.preferredWidth: 64
            Layout.fillHeight: true
            FlowLinePainter {
                anchors.fill: parent
                color: root.lineColor
                lineWidth: 7
                drawTop: !!root.row.drawTop
                drawBottom: !!root.row.drawBottom
                offset: (root.row.index || 0) * 64
            }
            Rectangle {
                objectName: "stopNode"
                anchors.centerIn: parent
                width: root.major ? 20 : 14
                height: width
                radius: width / 2
                color: "white"
                border.width: root.major ? 4 : 3.5
                border.color: root.major ? Theme.scheme.onSurface : root.lineColor
            }
        }
        ColumnLayout {
            // The width the other cells leave, whatever the strip would need.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
            Item {
                id: nameRow
                Layout.fillWidth: true
                implicitHeight: nameLabel.implicitHeight
                Label {
                    id: nameLabel
                    objectName: "stopName"
                    width: Math.min(implicitWidth, nameRow.width - (lift.visible ? 20 : 0))
                    text: root.row.name || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: root.major ? 16 : 15
                    font.weight: root.major ? 800 : 600
                    color: Theme.scheme.onSurface
                }
                MaterialIcon {
                    id: lift
                    objectName: "liftIcon"
                    x: nameLabel.width + 4
                    anchors.verticalCenter: nameLabel.verticalCenter
                    visible: !!root.live.liftOut
                    name: "elevator"
                    size: 16
                    color: "#5B36D6"
                    HoverTip.text: root.texts.lift || ""
                    HoverTip.hovered: liftHover.hovered
                    HoverHandler { id: liftHover }
                }
            }
            BadgeStrip {
                objectName: "otherLines"
                visible: lines.length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: 18
                lines: root.row.otherLines || []
                backdrop: Qt.tint(root.backdrop, root.color)
                nameOf: line => "otherLine_" + line
                onLineTapped: line => root.lineTapped(line)
            }
        }
        AbstractButton {
            objectName: "arrivalCell"
            Layout.preferredWidth: 76
            Layout.minimumWidth: 76
            Layout.rightMargin: 16
            Layout.fillHeight: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            enabled: !!root.live.hasNext
            hoverEnabled: true
            onClicked: root.arrivalTapped()
            background: Rectangle {
                radius: 8
                color: Theme.scheme.onSurface
                opacity: parent.pressed ? 0.10 : parent.hovered ? 0.05 : 0
            }
            contentItem: RowLayout {
                spacing: 4
                visible: !!root.live.hasNext
                Item { Layout.fillWidth: true }
                LiveDot {
                    visible: !!root.live.live
                    size: 5
                    color: "#0B7F52"
                }
                Label {
                    objectName: "countdown"
                    Layout.maximumWidth: 70
                    text: root.live.countdown || ""
                    font.pixelSize: 13
                    font.weight: 700
                    maximumLineCount: 1
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 9
                    horizontalAlignment: Text.AlignRight
                    color: root.live.soon ? "#0B7F52" : Theme.scheme.primary
                }
            }
        }
    }
}
