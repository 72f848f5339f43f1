import QtQuick
import QtQuick.Controls
import Kolvane

// A trip's tag: "Fastest" in the deep accent, every other tag in green.
Rectangle {
    id: root
    property var tag
    readonly property color tint: tag && tag.fastest ? "#1A44CC" : "#0B7F52"
    objectName: "tagChip"
    radius: 6
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.10)
    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 6
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: root.tag ? root.tag.icon : ""; size: 13; color: root.tint }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: root.tag ? root.tag.label : ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: 800
            color: root.tint
        }
    }
}
