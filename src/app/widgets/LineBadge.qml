import QtQuick
import Kolvane

// The coloured label of one line; `kind` -1 uses the registry's or the guessed kind.
Item {
    id: root
    property string line
    property int kind: -1
    property real size: 24
    readonly property var look: Badges.look(line, kind, size, Theme.dark)

    implicitHeight: size
    implicitWidth: look.walk ? walkIcon.implicitWidth : Math.max(look.minWidth, label.implicitWidth + 2 * look.padding)
    Accessible.role: Accessible.StaticText
    Accessible.name: line

    MaterialIcon {
        id: walkIcon
        visible: root.look.walk
        anchors.centerIn: parent
        name: "directions_walk_rounded"
        size: root.look.iconSize
        color: Theme.scheme.onSurfaceVariant
    }
    Rectangle {
        visible: !root.look.walk
        anchors.fill: parent
        radius: root.look.radius
        color: root.look.background
        border.width: root.look.outlined ? 1 : 0
        border.color: root.look.outline
        Text {
            id: label
            anchors.centerIn: parent
            text: root.line
            textFormat: Text.PlainText
            color: root.look.foreground
            font.pixelSize: Math.max(1, root.look.fontSize)
            font.weight: 800
            font.letterSpacing: -0.2
            lineHeight: 1.0
            maximumLineCount: 1
        }
    }
}
