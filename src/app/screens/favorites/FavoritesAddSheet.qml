import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// What can be added from the app bar: a station, a line, home and work (those two only
// while not saved, decided when the sheet opens).
BottomSheet {
    id: sheet
    property var texts
    property bool hasHome: false
    property bool hasWork: false
    signal chosen(string name)

    property var rows: []
    onAboutToShow: {
        const r = [
            { icon: "star_outline", title: texts.sheetStation, sub: texts.sheetStationSub, action: "station" },
            { icon: "linear_scale", title: texts.sheetLine, sub: texts.sheetLineSub, action: "line" }
        ]
        if (!hasHome) r.push({ icon: "home", title: texts.sheetHome, sub: texts.sheetHomeSub, action: "pickHome" })
        if (!hasWork) r.push({ icon: "work_outline", title: texts.sheetWork, sub: texts.sheetWorkSub, action: "pickWork" })
        rows = r
    }

    ColumnLayout {
        width: parent ? parent.width : 400
        spacing: 0
        Repeater {
            model: sheet.rows
            delegate: ItemDelegate {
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
                            text: entry.modelData.sub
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
