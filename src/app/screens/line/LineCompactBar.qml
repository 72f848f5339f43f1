import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// The direction in one line, shown under the app bar once the card has scrolled away.
// `visibility` 0 hides it, 1 shows it fully; below one half it takes no input.
Item {
    id: root
    property string fromText
    property string towardsText
    property color lineColor
    property int turns: 0
    property bool canSwap: false
    property var texts: ({})
    property real visibility: 0
    signal swap()

    readonly property color accent: Theme.dark ? Qt.tint(lineColor, Qt.rgba(1, 1, 1, 0.45))
                                               : Qt.tint(lineColor, Qt.rgba(0, 0, 0, 0.35))
    readonly property bool takesInput: visibility >= 0.5
    implicitHeight: 4 + 48 + 14
    visible: visibility > 0
    opacity: visibility
    transform: Translate { y: -(1 - root.visibility) * 10 }
    enabled: takesInput
    Accessible.ignored: !takesInput

    // Content passing under the bar fades out.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.scheme.surface }
            GradientStop { position: 0.72; color: Theme.scheme.surface }
            GradientStop { position: 1; color: Qt.rgba(Theme.scheme.surface.r, Theme.scheme.surface.g, Theme.scheme.surface.b, 0) }
        }
    }
    // Blocks clicks through the bar while it takes input; beside the readable column the
    // list has nothing to click.
    MouseArea {
        x: Theme.columnInset(root.width)
        width: Theme.columnWidth(root.width)
        height: parent.height
        enabled: root.takesInput
    }
    // Software rendering has no blur: soft layers stand in for the shadow.
    Repeater {
        model: 3
        Rectangle {
            required property int index
            x: box.x - 2 * (index + 1)
            y: box.y + 6 - 2 * (index + 1) + 2
            width: box.width + 4 * (index + 1)
            height: box.height + 4 * (index + 1)
            radius: box.radius + 2 * (index + 1)
            color: Qt.rgba(0x0E / 255, 0x14 / 255, 0x30 / 255, (Theme.dark ? 0.30 : 0.10) / 3)
        }
    }
    Rectangle {
        id: box
        objectName: "compactBox"
        x: Theme.columnInset(root.width) + 16
        y: 4
        width: Theme.columnWidth(root.width) - 32
        height: 48
        radius: 16
        color: Theme.scheme.surfaceContainerLow
        border.width: 1
        border.color: Theme.components.cardBorder
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: root.canSwap ? 6 : 14
            spacing: 10
            Label {
                Layout.maximumWidth: box.width * 0.30
                text: root.fromText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                font.weight: 600
                color: Theme.scheme.onSurfaceVariant
            }
            LineMiniRouteBar {
                Layout.fillWidth: true
                color: root.lineColor
            }
            Label {
                objectName: "compactTowards"
                Layout.maximumWidth: box.width * 0.46
                text: root.towardsText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 15
                font.weight: 800
                font.letterSpacing: -0.2
                color: Theme.scheme.onSurface
            }
            LineSwapButton {
                objectName: "compactSwapButton"
                visible: root.canSwap
                size: 36
                iconSize: 20
                color: root.lineColor
                accent: root.accent
                turns: root.turns
                tooltip: root.texts.swap || ""
                onClicked: root.swap()
            }
        }
    }
}
