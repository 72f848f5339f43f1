import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// The card over the stops: what comes next and in how many minutes, the progress to the
// exit hop by hop, and whether the times are live.
Pulse {
    id: root
    property var card: ({})
    property color lineColor
    property var texts: ({})
    property real cardWidth: 360
    readonly property bool soon: !!card.getOffSoon
    readonly property color secondary: soon ? "#DCE5FF" : "#AEB6CC"

    color: "#2256FD"
    active: soon
    radius: 24
    spread: 6
    period: 1600

    Rectangle {
        id: box
        objectName: "statusCard"
        width: root.cardWidth
        implicitHeight: body.implicitHeight + 32
        height: implicitHeight
        radius: 24
        color: root.soon ? "#2256FD" : Theme.dark ? Theme.scheme.surfaceContainerHigh : "#0E1430"
        Behavior on color { ColorAnimation { duration: 400 } }

        ColumnLayout {
            id: body
            x: 18
            y: 16
            width: parent.width - 36
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "cardLabel"
                        text: root.card.label || ""
                        font.pixelSize: 11
                        font.weight: 800
                        font.letterSpacing: 1
                        color: root.secondary
                    }
                    Label {
                        id: name
                        objectName: "cardName"
                        Layout.fillWidth: true
                        property string shownText: root.card.name || ""
                        text: shownText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        font.pixelSize: 24
                        font.weight: 800
                        color: "white"
                        // The old name fades into the new one.
                        Behavior on shownText {
                            enabled: name.OnScreen.shown
                            SequentialAnimation {
                                NumberAnimation { target: name; property: "opacity"; to: 0; duration: 150 }
                                PropertyAction {}
                                NumberAnimation { target: name; property: "opacity"; to: 1; duration: 150 }
                            }
                        }
                    }
                    Label {
                        objectName: "cardDetail"
                        Layout.fillWidth: true
                        text: root.card.detail || ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: root.secondary
                    }
                }
                Column {
                    Layout.alignment: Qt.AlignVCenter
                    MaterialIcon {
                        objectName: "cardFlag"
                        visible: !!root.card.flag
                        name: "flag"
                        size: 40
                        color: "white"
                    }
                    Label {
                        objectName: "cardBig"
                        visible: !root.card.flag
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.card.big || ""
                        font.pixelSize: root.card.bigSize || 48
                        font.weight: 800
                        color: "white"
                    }
                    Label {
                        objectName: "cardMin"
                        visible: !root.card.flag && !!root.card.showMin
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "min"
                        font.pixelSize: 13
                        color: root.secondary
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    objectName: "cardSegments"
                    model: KeyedRows { source: root.card.segments || [] }
                    delegate: Rectangle {
                        id: segment
                        required property var modelData
                        objectName: "cardSegment"
                        // A bar starts at its value; only a change of the value animates, not
                        // a change of the bar's width.
                        property real fill: modelData.fill || 0
                        Behavior on fill { enabled: root.OnScreen.shown; NumberAnimation { duration: 800; easing.type: Easing.OutCubic } }
                        Layout.fillWidth: true
                        implicitHeight: 6
                        radius: 3
                        color: Qt.rgba(1, 1, 1, 0.16)
                        Rectangle {
                            objectName: "cardSegmentFill"
                            height: parent.height
                            radius: 3
                            width: parent.width * segment.fill
                            color: root.soon ? "white" : root.lineColor
                        }
                    }
                }
                Rectangle {
                    objectName: "cardExitFlag"
                    visible: !!root.card.exitFlag
                    implicitWidth: 20
                    implicitHeight: 20
                    radius: 10
                    color: "white"
                    MaterialIcon { anchors.centerIn: parent; name: "flag"; size: 13; color: box.color }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                LiveDot { visible: !!root.card.live; size: 5; color: "#4ADE9B" }
                Label {
                    objectName: "cardStatus"
                    text: root.card.status || ""
                    font.pixelSize: 12
                    font.weight: root.card.statusRole === "late" ? 700 : 400
                    color: root.card.statusRole === "onTime" ? "#4ADE9B"
                         : root.card.statusRole === "late" ? "#FFB25C" : root.secondary
                }
                Item { Layout.fillWidth: true }
                Label {
                    visible: nextStopName.visible
                    text: root.texts.nextStop || ""
                    font.pixelSize: 12
                    color: root.secondary
                }
                Label {
                    id: nextStopName
                    objectName: "cardNextStop"
                    visible: (root.card.nextStop || "") !== ""
                    Layout.maximumWidth: body.width * 0.45
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    text: root.card.nextStop || ""
                    font.pixelSize: 12
                    font.weight: 700
                    color: "white"
                }
            }
        }
    }
}
