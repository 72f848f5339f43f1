import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// A metro line on the lines tab: badge, terminals and its state (normal service, lifts out
// or the disruption's short title, which turns the card red). A tap opens the line, a long
// press pins or unpins it.
AbstractButton {
    id: root
    property string line
    property string terminals
    property string status
    property string tone: "normal"   // "normal", "elevator", "disrupted"
    signal open()
    signal pin()
    readonly property bool disrupted: tone === "disrupted"
    readonly property color red: "#C62828"
    readonly property color toneColor: disrupted ? red : tone === "elevator" ? "#5B36D6" : "#0B7F52"

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 14
    Accessible.role: Accessible.Button
    Accessible.name: line + ", " + status
    onClicked: root.open()
    onPressAndHold: root.pin()

    background: Rectangle {
        radius: 18
        color: root.disrupted ? (Theme.dark ? Qt.rgba(0.776, 0.157, 0.157, 0.15) : "#FFF6F6")
                              : Theme.scheme.surfaceContainerLow
        border.width: root.disrupted ? 1.5 : 1
        border.color: root.disrupted ? Qt.rgba(0.776, 0.157, 0.157, 0.35) : Theme.scheme.outlineVariant
        Highlight {
            width: parent.width
            height: parent.height
            clipRadius: 18
            pressed: root.pressed
            anchor: root
            active: root.down || root.visualFocus || root.hovered
            color: root.Material.rippleColor
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            LineBadge { line: root.line; size: 30 }
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "metroDot"
                visible: !root.disrupted
                width: 9; height: 9; radius: 4.5
                color: root.toneColor
            }
            Pulse {
                objectName: "metroWarning"
                visible: root.disrupted
                active: visible
                color: root.red
                spread: 4
                MaterialIcon { name: "warning_rounded"; size: 18; color: root.red; width: 18; height: 18 }
            }
        }
        Label {
            objectName: "metroTerminals"
            Layout.topMargin: 10
            Layout.fillWidth: true
            text: root.terminals
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: 700
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: Theme.scheme.onSurface
        }
        Label {
            objectName: "metroStatus"
            Layout.topMargin: 2
            Layout.fillWidth: true
            text: root.status
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: root.disrupted ? 800 : 700
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: root.toneColor
        }
        Item { Layout.fillHeight: true }
    }
}
