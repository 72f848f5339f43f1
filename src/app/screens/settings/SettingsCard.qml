import QtQuick
import QtQuick.Layouts
import Kolvane

// A rounded card holding rows one below the other.
Rectangle {
    id: card
    default property alias rows: column.data
    // Marks the card for the rows inside it.
    readonly property bool settingsCard: true
    implicitHeight: column.implicitHeight
    radius: Theme.components.cardRadius
    color: Theme.components.cardBackground
    border.color: Theme.components.cardBorder
    border.width: 1
    clip: true

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0
    }
}
