import QtQuick
import QtQuick.Controls
import Kolvane

// A late ride of a trip: "13A +3 min" in amber.
Rectangle {
    id: root
    property string text
    objectName: "delayChip"
    radius: 6
    color: Qt.rgba(Theme.late.r, Theme.late.g, Theme.late.b, 0.12)
    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 6
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "schedule_rounded"; size: 13; color: Theme.late }
        Label {
            objectName: "delayChipText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: 800
            color: Theme.late
        }
    }
}
