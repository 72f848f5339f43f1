import QtQuick
import QtQuick.Controls
import Kolvane

// A small rounded label of the trip summary.
Rectangle {
    id: root
    property string text
    implicitWidth: label.implicitWidth + 16
    implicitHeight: 24
    radius: 12
    color: Theme.scheme.surfaceContainerHigh
    Label {
        id: label
        anchors.centerIn: parent
        text: root.text
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: 700
        color: Theme.scheme.onSurfaceVariant
    }
}
