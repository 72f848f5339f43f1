import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// Home, work and on-the-go side by side, equal widths, as high as the tallest.
RowLayout {
    id: root
    property var tiles: []
    signal action(string name)
    spacing: 8

    Repeater {
        id: repeater
        model: root.tiles
        delegate: ActionTile {
            required property var modelData
            required property int index
            objectName: "quickAction" + index
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            tile: modelData
            onRun: root.action(modelData.action)
        }
    }
}
