import QtQuick
import QtQuick.Controls
import Kolvane

// A small muted hint at the end of a section header.
Label {
    textFormat: Text.PlainText
    font.pixelSize: 11
    color: Theme.scheme.onSurfaceVariant
    rightPadding: 8
}
