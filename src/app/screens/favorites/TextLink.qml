import QtQuick
import QtQuick.Controls
import Kolvane

// A small text button in the accent colour, for the trailing end of a section header.
AbstractButton {
    id: root
    implicitHeight: 32
    implicitWidth: label.implicitWidth + 16
    hoverEnabled: true
    contentItem: Label {
        id: label
        text: root.text
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: 700
        font.underline: root.hovered
        color: Theme.scheme.primary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
