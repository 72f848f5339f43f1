import QtQuick
import QtQuick.Controls
import Kolvane

// One of the three figures under the direction card.
Rectangle {
    id: root
    property string value
    property string label
    implicitHeight: column.implicitHeight + 20
    radius: 14
    color: Theme.scheme.surfaceContainerLow
    border.width: 1
    border.color: Theme.components.cardBorder
    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 10
        Label {
            objectName: "statValue"
            text: root.value
            font.pixelSize: 20
            font.weight: 800
            color: Theme.scheme.onSurface
        }
        Label {
            width: parent.width
            text: root.label
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 12
            color: Theme.scheme.onSurfaceVariant
        }
    }
}
