import QtQuick
import QtQuick.Controls
import Kolvane

// The countdown chip of one departure.
Pulse {
    id: root
    property var departure
    property var now
    property Clock clock: null
    readonly property alias pillModel: pill

    color: Theme.soon
    active: pill.pulse
    radius: 10
    spread: 5
    period: 1600

    CountdownPillModel {
        id: pill
        departure: root.departure
        now: root.now
        clock: root.clock
    }

    Rectangle {
        id: box
        objectName: "pillBox"
        implicitWidth: Math.max(64, content.implicitWidth + 18)
        implicitHeight: Math.max(32, content.implicitHeight + 10)
        width: implicitWidth
        height: implicitHeight
        radius: 10
        color: pill.background
        clip: true

        Item {
            id: content
            anchors.centerIn: parent
            implicitWidth: pill.isMinutes ? minutes.width : single.implicitWidth
            implicitHeight: pill.isMinutes ? minutes.height : single.implicitHeight
            width: implicitWidth
            height: implicitHeight

            Text {
                id: single
                objectName: "pillText"
                visible: !pill.isMinutes
                anchors.centerIn: parent
                text: pill.text
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: 800
                color: pill.textColor
            }

            // Minutes roll: the new number rises in from below, the old one sinks away.
            Item {
                id: minutes
                visible: pill.isMinutes
                width: current.implicitWidth
                height: current.implicitHeight
                anchors.centerIn: parent
                property string shown: pill.isMinutes ? pill.text : ""
                property string last: ""
                onShownChanged: {
                    old.number = last
                    last = shown
                    if (old.number !== "" && shown !== "" && !Animations.frozen && minutes.OnScreen.shown) roll.restart()
                }
                MinutesText {
                    id: current
                    objectName: "pillMinutes"
                    number: minutes.shown
                }
                MinutesText {
                    id: old
                    opacity: 0
                }
                ParallelAnimation {
                    id: roll
                    NumberAnimation { target: current; property: "y"; from: 0.6 * current.height; to: 0; duration: 350; easing.type: Easing.OutCubic }
                    NumberAnimation { target: current; property: "opacity"; from: 0; to: 1; duration: 350 }
                    NumberAnimation { target: old; property: "y"; from: 0; to: 0.6 * old.height; duration: 350; easing.type: Easing.OutCubic }
                    NumberAnimation { target: old; property: "opacity"; from: 1; to: 0; duration: 350 }
                }
            }
        }

        DashedBorderPainter {
            anchors.fill: parent
            visible: pill.dashed
            color: Theme.scheme.outline
            radius: 10
            strokeWidth: 1.5
        }
        HoverHandler { id: hover }
        HoverTip.text: pill.tooltip
        HoverTip.hovered: hover.hovered
    }

    component MinutesText: Item {
        property string number
        implicitWidth: digits.implicitWidth + unit.implicitWidth
        implicitHeight: digits.implicitHeight
        Text {
            id: digits
            text: parent.number
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: 800
            lineHeight: 1.1
            color: pill.textColor
        }
        Text {
            id: unit
            anchors.left: digits.right
            anchors.baseline: digits.baseline
            text: pill.unit
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: 600
            color: Theme.scheme.onSurfaceVariant
        }
    }
}
