import QtQuick
import QtQuick.Controls
import Kolvane

// A trip's legs in a row: walks with their minutes, lines as badges with their delay,
// chevrons between.
Flow {
    id: root
    // LegStripItem values.
    property var items: []
    objectName: "legStrip"
    spacing: 2
    Repeater {
        // Keyed by line (walks by their place among the walks), so a changed delay keeps its piece.
        model: KeyedRows { source: root.items; keyField: "line" }
        delegate: Row {
            id: piece
            required property var modelData
            required property int index
            height: 26
            spacing: 2
            MaterialIcon {
                visible: piece.index > 0
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right_rounded"
                size: 16
                color: Theme.scheme.outline
            }
            MaterialIcon {
                visible: piece.modelData.walk
                anchors.verticalCenter: parent.verticalCenter
                name: "directions_walk_rounded"
                size: 18
                color: Theme.scheme.onSurfaceVariant
            }
            Label {
                visible: piece.modelData.walk
                anchors.verticalCenter: parent.verticalCenter
                text: piece.modelData.minutes
                font.weight: 600
                color: Theme.scheme.onSurfaceVariant
            }
            LineBadge {
                visible: !piece.modelData.walk
                anchors.verticalCenter: parent.verticalCenter
                line: piece.modelData.walk ? "" : piece.modelData.line
                kind: piece.modelData.kind
                size: 24
            }
            Label {
                objectName: "stripDelay"
                visible: !piece.modelData.walk && piece.modelData.plus !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: piece.modelData.plus
                font.weight: 800
                color: Theme.late
            }
        }
    }
}
