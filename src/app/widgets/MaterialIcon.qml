import QtQuick
import Kolvane

// One glyph of the shipped Material icon font, by its icon name ("cloud_off_rounded").
Text {
    property string name
    property real size: 24

    text: Theme.iconGlyph(name)
    font.family: Theme.iconFamily
    font.pixelSize: size
    textFormat: Text.PlainText
    color: Theme.scheme.onSurface
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
