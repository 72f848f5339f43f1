import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// Stations near the live fix, each with a "Save" button; a tap opens the station.
Rectangle {
    id: root
    property var stations: []
    property string saveLabel
    signal save(int diva)

    implicitHeight: column.implicitHeight
    radius: Theme.components.cardRadius
    color: Theme.components.cardBackground
    border.color: Theme.components.cardBorder
    clip: true

    Column {
        id: column
        width: parent.width
        Repeater {
            model: root.stations
            delegate: Column {
                required property var modelData
                required property int index
                width: column.width
                Rectangle { visible: index > 0; width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
                ListRow {
                    objectName: "nearby" + index
                    width: parent.width
                    implicitHeight: 64
                    onClicked: ApplicationWindow.window.openStation(modelData.station)
                    contentItem: RowLayout {
                        spacing: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Label {
                                Layout.fillWidth: true
                                text: modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: 15
                                font.weight: 700
                                color: Theme.scheme.onSurface
                            }
                            LineBadgeRow { Layout.fillWidth: true; lines: modelData.lines; max: 6; size: 18 }
                        }
                        Button {
                            objectName: "nearbySave" + index
                            flat: true
                            text: root.saveLabel
                            icon.source: ""
                            Material.foreground: Theme.scheme.primary
                            contentItem: Row {
                                spacing: 4
                                MaterialIcon { name: "star_outline"; size: 18; color: Theme.scheme.primary; anchors.verticalCenter: parent.verticalCenter }
                                Label { text: root.saveLabel; textFormat: Text.PlainText; font.weight: 700; color: Theme.scheme.primary; anchors.verticalCenter: parent.verticalCenter }
                            }
                            background: Rectangle { radius: height / 2; color: "transparent"; border.color: Theme.scheme.outline; implicitHeight: 36 }
                            onClicked: root.save(modelData.diva)
                        }
                    }
                }
            }
        }
    }
}
