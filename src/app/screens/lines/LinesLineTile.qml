import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kolvane

// One line of the lines tab in its colours; a pulsing red dot marks a disruption, whose
// title is the tooltip. A tap opens the line, a long press pins or unpins it.
AbstractButton {
    id: root
    property string line
    property bool disrupted: false
    property string tooltip
    signal open()
    signal pin()
    readonly property var look: Badges.look(line, -1, 40, Theme.dark)

    implicitHeight: 40
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    onClicked: root.open()
    onPressAndHold: root.pin()

    HoverTip.text: tooltip
    HoverTip.hovered: hovered

    background: Rectangle {
        radius: 10
        color: root.look.background
        border.width: root.look.outlined ? 1 : 0
        border.color: root.look.outline
        Highlight {
            width: parent.width
            height: parent.height
            clipRadius: 10
            pressed: root.pressed
            anchor: root
            active: root.down || root.visualFocus || root.hovered
            color: Qt.rgba(1, 1, 1, 0.2)
        }
    }
    contentItem: Text {
        text: root.line
        textFormat: Text.PlainText
        color: root.look.foreground
        font.pixelSize: 15
        font.weight: 800
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        leftPadding: 4
        rightPadding: 4
    }
    Pulse {
        objectName: "tileAlert"
        visible: root.disrupted
        active: visible
        color: "#C62828"
        spread: 5
        x: root.width + 4 - 13
        y: -4
        Rectangle {
            width: 13; height: 13; radius: 6.5
            color: "#C62828"
            border.color: Theme.scheme.surface
            border.width: 2
        }
    }
}
