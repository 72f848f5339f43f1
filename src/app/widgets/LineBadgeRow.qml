import QtQuick
import Kolvane

// Badges for a list of lines, at most `max`, with a "+k" chip for the rest; wraps.
Flow {
    id: root
    property var lines: []
    property int max: 8
    property real size: 18
    readonly property int more: Badges.more(lines, max)

    spacing: 4

    Repeater {
        // Keyed by line: a badge that stays is kept when the list changes.
        model: KeyedRows { source: Badges.shown(root.lines, root.max) }
        LineBadge {
            required property string modelData
            line: modelData
            size: root.size
        }
    }
    Rectangle {
        objectName: "moreChip"
        visible: root.more > 0
        height: root.size
        width: moreText.implicitWidth + 12
        radius: 0.2 * root.size
        color: Theme.scheme.surfaceContainerHighest
        Text {
            id: moreText
            anchors.centerIn: parent
            text: Badges.moreText(root.more)
            textFormat: Text.PlainText
            font.pixelSize: 0.55 * root.size
            font.weight: 700
            color: Theme.scheme.onSurface
        }
    }
}
