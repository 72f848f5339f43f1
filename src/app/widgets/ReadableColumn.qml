import QtQuick
import QtQuick.Layouts
import Kolvane

// A page's readable column: its content top to bottom, at most the theme's readable width
// and centred in `span`, the width of what holds it (a list, a bar), which keeps its
// background, its scrolling and its wheel to the window's edges.
ColumnLayout {
    property real span: parent ? parent.width : 0
    x: Theme.columnInset(span)
    width: Theme.columnWidth(span)
    spacing: 0
}
