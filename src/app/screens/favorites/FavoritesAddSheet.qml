import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// What can be added from the app bar; the tab's model decides the rows as the sheet opens.
BottomSheet {
    id: sheet
    property FavoritesTabModel tabModel
    signal chosen(string name)

    property var rows: []
    onAboutToShow: rows = tabModel ? tabModel.addSheetRows() : []

    ColumnLayout {
        width: parent ? parent.width : 400
        spacing: 0
        Repeater {
            model: sheet.rows
            delegate: ListRow {
                id: entry
                required property var modelData
                objectName: "addRow_" + modelData.action
                Layout.fillWidth: true
                implicitHeight: 64
                onClicked: {
                    const action = modelData.action
                    sheet.close()
                    sheet.chosen(action)
                }
                contentItem: RowLayout {
                    spacing: 16
                    MaterialIcon { name: entry.modelData.icon; color: Theme.scheme.primary }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: entry.modelData.title
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            font.weight: 700
                            color: Theme.scheme.onSurface
                        }
                        Label {
                            Layout.fillWidth: true
                            text: entry.modelData.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: Theme.scheme.onSurfaceVariant
                        }
                    }
                }
            }
        }
        Item { implicitHeight: 16 }
    }
}
