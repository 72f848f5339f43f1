import QtQuick
import QtQuick.Controls.Material
import Kolvane

// The style's colours for every control in the window. Built once the frame is on screen, or
// with the first page or message that comes before it.
QtObject {
    required property Window window

    Component.onCompleted: {
        window.Material.theme = Qt.binding(() => Theme.dark ? Material.Dark : Material.Light)
        window.Material.primary = Qt.binding(() => Theme.scheme.primary)
        window.Material.accent = Qt.binding(() => Theme.scheme.primary)
        window.Material.background = Qt.binding(() => Theme.scheme.surface)
        window.Material.foreground = Qt.binding(() => Theme.scheme.onSurface)
        // The style has loaded with this file: its fonts replace the frame's from now on.
        Theme.markStyleLoaded()
    }
}
