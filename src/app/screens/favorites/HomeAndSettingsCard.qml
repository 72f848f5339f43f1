import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// Home, work and the settings entry in one card.
Rectangle {
    id: root
    property var rows: []
    property var texts
    signal pick(string name)
    signal clear(string which)
    signal settings()

    implicitHeight: column.implicitHeight
    radius: Theme.components.cardRadius
    color: Theme.components.cardBackground
    border.color: Theme.components.cardBorder
    clip: true

    Column {
        id: column
        width: parent.width
        Repeater {
            model: root.rows
            delegate: ListRow {
                id: placeRow
                required property var modelData
                objectName: modelData.which + "Row"
                width: column.width
                implicitHeight: 60
                onClicked: root.pick(modelData.pick)
                contentItem: RowLayout {
                    spacing: 12
                    MaterialIcon { name: placeRow.modelData.icon; size: 22; color: Theme.scheme.primary }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: placeRow.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 15
                            font.weight: 700
                            color: Theme.scheme.onSurface
                        }
                        Label {
                            Layout.fillWidth: true
                            text: placeRow.modelData.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 12
                            color: Theme.scheme.onSurfaceVariant
                        }
                    }
                    MaterialIcon {
                        visible: !placeRow.modelData.saved
                        name: "chevron_right"
                        size: 20
                        color: Theme.scheme.onSurfaceVariant
                    }
                    TextLink {
                        objectName: placeRow.modelData.which + "Change"
                        visible: placeRow.modelData.saved
                        text: root.texts.change
                        onClicked: root.pick(placeRow.modelData.pick)
                    }
                    IconToolButton {
                        objectName: placeRow.modelData.which + "Remove"
                        visible: placeRow.modelData.saved
                        Accessible.name: placeRow.modelData.removeLabel
                        HoverTip.text: placeRow.modelData.removeLabel
                        HoverTip.hovered: hovered
                        contentItem: MaterialIcon { name: "close"; size: 20; color: Theme.scheme.onSurfaceVariant }
                        onClicked: root.clear(placeRow.modelData.which)
                    }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
            }
        }
        ListRow {
            objectName: "settingsRow"
            width: column.width
            implicitHeight: 60
            onClicked: root.settings()
            contentItem: RowLayout {
                spacing: 12
                MaterialIcon { name: "tune"; size: 22; color: Theme.scheme.primary }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: root.texts.settings
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: 700
                        color: Theme.scheme.onSurface
                    }
                    Label {
                        Layout.fillWidth: true
                        text: root.texts.settingsSubtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
                MaterialIcon { name: "chevron_right"; size: 20; color: Theme.scheme.onSurfaceVariant }
            }
        }
    }
}
