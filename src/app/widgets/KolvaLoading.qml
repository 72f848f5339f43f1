import QtQuick
import QtQuick.Controls
import Kolvane

// The loading view: the breathing logo over a label, centred by its parent.
Column {
    id: root
    property string label
    spacing: 12

    KolvaLogo {
        anchors.horizontalCenter: parent.horizontalCenter
        size: 56
        animate: true
    }
    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.label
        textFormat: Text.PlainText
        font.weight: 700
        color: Theme.scheme.onSurface
    }
}
