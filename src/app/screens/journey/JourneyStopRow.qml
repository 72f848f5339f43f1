import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// One stop of the ride: time, its piece of the route line with the stop's marker, the
// name with its role and other lines, and the countdown. Values come from the view-model.
Item {
    id: row
    property var value: ({})
    property color lineColor
    property int kind: -1
    property var texts: ({})
    // What the row lies on.
    property color backdrop: Theme.scheme.surface
    signal tapped()
    signal stationRequested()
    signal lineRequested(string line)

    readonly property color ink: Theme.scheme.onSurface
    readonly property color soft: Theme.scheme.onSurfaceVariant
    readonly property color navy: "#0E1430"
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function roleColor(role) {
        return role === "covered" ? Theme.scheme.outlineVariant : role === "ride" ? lineColor : tint(lineColor, 0.3)
    }

    height: value.height || 62
    Accessible.role: Accessible.Button
    Accessible.name: value.name || ""

    Rectangle {
        id: rowTint
        anchors.fill: parent
        color: row.value.isExit ? row.tint(row.lineColor, Theme.dark ? 0.22 : 0.12)
             : row.value.isBoard ? row.tint(row.lineColor, Theme.dark ? 0.12 : 0.06) : "transparent"
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    MouseArea {
        objectName: "rowArea"
        anchors.fill: parent
        onClicked: row.tapped()
        onPressAndHold: row.stationRequested()
    }

    // The time and the station button line up with the cards above the rows (the screen's
    // trackX counts from this margin).
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 0

        Item {
            Layout.preferredWidth: 62
            Layout.fillHeight: true
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 4
                Label {
                    objectName: "rowTime"
                    width: parent.width
                    text: row.value.timeText || ""
                    font.pixelSize: 15
                    font.weight: row.value.emphasised ? 800 : 600
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                    maximumLineCount: 1
                    color: row.value.timeRole === "passed" ? row.tint(row.soft, 0.6)
                         : row.value.timeRole === "late" ? "#B45309" : row.ink
                }
                Label {
                    objectName: "rowDelay"
                    visible: (row.value.delayText || "") !== ""
                    text: row.value.delayText || ""
                    font.pixelSize: 11
                    font.weight: 700
                    color: "#B45309"
                }
            }
        }

        // The track: route line halves and the stop's marker.
        Item {
            Layout.preferredWidth: 44
            Layout.fillHeight: true
            FlowLinePainter {
                anchors.fill: parent
                visible: !!row.value.drawUpper
                color: row.roleColor(row.value.upperRole)
                lineWidth: 7
                drawBottom: false
                flowing: !!row.value.upperFlowing
                offset: (row.value.index || 0) * row.height
            }
            FlowLinePainter {
                anchors.fill: parent
                visible: !!row.value.drawLower
                color: row.roleColor(row.value.lowerRole)
                lineWidth: 7
                drawTop: false
                flowing: !!row.value.lowerFlowing
                offset: (row.value.index || 0) * row.height
            }
            Rectangle {
                objectName: "stopMarker"
                readonly property bool exit: row.value.marker === "exit"
                readonly property bool board: row.value.marker === "board"
                readonly property bool grey: !exit && row.value.passed
                anchors.centerIn: parent
                width: exit ? 28 : board ? 20 : 14
                height: width
                radius: width / 2
                color: exit ? (Theme.dark ? "white" : row.navy) : grey ? Theme.scheme.outlineVariant : "white"
                border.width: exit ? 3 : board ? 4.5 : 3.5
                border.color: exit ? row.lineColor : grey ? Theme.scheme.outlineVariant : board ? row.ink : row.lineColor
                MaterialIcon {
                    visible: parent.exit
                    anchors.centerIn: parent
                    name: "flag"
                    size: 14
                    color: Theme.dark ? row.navy : "white"
                }
            }
        }
        Item { Layout.preferredWidth: 6 }

        ColumnLayout {
            // The width the other cells leave, whatever the strip would need.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    objectName: "rowName"
                    Layout.fillWidth: true
                    text: row.value.name || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: row.value.emphasised ? 4 : 2
                    font.pixelSize: row.value.emphasised ? 16 : 15
                    font.weight: row.value.emphasised ? 800 : 600
                    color: row.value.nameStrong ? row.ink : row.soft
                }
                Pulse {
                    objectName: "youTag"
                    visible: !!row.value.userStop
                    color: "#2E7BFF"
                    active: visible
                    radius: 6
                    spread: 4
                    period: 1600
                    Rectangle {
                        width: youText.implicitWidth + 12
                        height: youText.implicitHeight + 4
                        radius: 6
                        color: Qt.rgba(0.18, 0.48, 1, 0.12)
                        Label {
                            id: youText
                            anchors.centerIn: parent
                            text: row.texts.you || ""
                            font.pixelSize: 11
                            font.weight: 800
                            color: "#2E7BFF"
                        }
                    }
                }
            }
            RowLayout {
                visible: !!row.value.emphasised || (row.value.otherLines || []).length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: 18
                spacing: 6
                Rectangle {
                    objectName: "roleLabel"
                    readonly property bool exit: !!row.value.isExit
                    visible: !!row.value.emphasised
                    implicitWidth: roleText.implicitWidth + 12
                    implicitHeight: 18
                    radius: 5
                    color: exit ? (Theme.dark ? "white" : row.navy) : "transparent"
                    border.width: exit ? 0 : 1
                    border.color: row.tint(row.ink, 0.5)
                    Label {
                        id: roleText
                        anchors.centerIn: parent
                        text: row.value.role || ""
                        font.pixelSize: 10
                        font.weight: 800
                        font.letterSpacing: 0.6
                        color: parent.exit ? (Theme.dark ? row.navy : "white") : row.ink
                    }
                }
                BadgeStrip {
                    objectName: "otherLines"
                    visible: lines.length > 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: 18
                    lines: row.value.otherLines || []
                    badgeSize: 17
                    backdrop: Qt.tint(row.backdrop, rowTint.color)
                    nameOf: () => "otherLineBadge"
                    onLineTapped: line => row.lineRequested(line)
                }
            }
        }

        Column {
            visible: !!row.value.showCountdown
            Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
            Layout.minimumWidth: implicitWidth
            Layout.leftMargin: 6
            Label {
                objectName: "rowCountdown"
                anchors.right: parent.right
                visible: (row.value.countdown || "") !== ""
                text: row.value.countdown || ""
                font.pixelSize: 13
                font.weight: 700
                color: row.value.countdownGreen ? "#0B7F52" : Theme.scheme.primary
            }
            Label {
                objectName: "rowPlatform"
                anchors.right: parent.right
                visible: (row.value.platform || "") !== ""
                text: row.value.platform || ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: row.soft
            }
        }
        IconToolButton {
            objectName: "openStationButton"
            Layout.preferredWidth: 36
            Accessible.name: row.texts.openStation || ""
            HoverTip.text: row.texts.openStation || ""
            HoverTip.hovered: hovered
            contentItem: MaterialIcon { name: "chevron_right"; size: 20; color: row.soft }
            onClicked: row.stationRequested()
        }
    }
}
