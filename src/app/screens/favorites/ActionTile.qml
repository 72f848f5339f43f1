import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// A rounded shortcut tile; highlighted ones are filled with the accent blue.
AbstractButton {
    id: root
    property var tile
    signal run()
    readonly property bool highlighted: tile.highlighted

    implicitHeight: column.implicitHeight + 24
    implicitWidth: 100
    onClicked: root.run()

    background: Rectangle {
        radius: 16
        color: root.highlighted ? "#2256FD" : Theme.scheme.surfaceContainerLow
        border.width: root.highlighted ? 0 : 1
        border.color: Theme.scheme.outlineVariant
        Behavior on color { ColorAnimation { duration: 200 } }
        Highlight {
            width: parent.width
            height: parent.height
            clipRadius: 16
            pressed: root.pressed
            anchor: root
            active: root.down || root.hovered
            color: root.Material.rippleColor
        }
    }

    contentItem: ColumnLayout {
        id: column
        spacing: 4
        MaterialIcon {
            Layout.alignment: Qt.AlignLeft
            name: root.tile.icon
            size: 24
            color: root.highlighted ? "white" : "#2256FD"
            Behavior on color { ColorAnimation { duration: 200 } }
        }
        Label {
            objectName: "tileLabel"
            Layout.fillWidth: true
            text: root.tile.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            font.pixelSize: 14
            font.weight: 800
            color: root.highlighted ? "white" : Theme.scheme.onSurface
            Behavior on color { ColorAnimation { duration: 200 } }
        }
        Label {
            objectName: "tileSub"
            visible: text !== ""
            Layout.fillWidth: true
            text: root.tile.sub
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            color: root.highlighted ? "#DCE5FF" : Theme.scheme.onSurfaceVariant
        }
    }
    leftPadding: 12
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12
}
