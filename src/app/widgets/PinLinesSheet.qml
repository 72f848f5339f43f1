import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// A line search in a sheet; a tap pins or unpins the line.
BottomSheet {
    id: sheet
    readonly property alias model: lines

    PinLinesSheetModel { id: lines; query: field.text }
    onAboutToShow: field.text = ""

    ColumnLayout {
        width: parent ? parent.width : 400
        spacing: 4
        Label {
            Layout.leftMargin: 20
            text: lines.texts.title
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.weight: 800
            color: Theme.scheme.onSurface
        }
        TextField {
            id: field
            objectName: "pinLinesField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: lines.texts.hint
            inputMethodHints: Qt.ImhNoPredictiveText
        }
        Label {
            visible: lines.results.length === 0
            Layout.margins: 20
            text: lines.texts.none
            textFormat: Text.PlainText
            color: Theme.scheme.onSurfaceVariant
        }
        Repeater {
            model: lines.results
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                objectName: "pinLine_" + modelData.line
                Layout.fillWidth: true
                implicitHeight: 52
                onClicked: lines.toggle(modelData.line)
                contentItem: RowLayout {
                    spacing: 12
                    LineBadge { line: entry.modelData.line; size: 26 }
                    Label {
                        Layout.fillWidth: true
                        text: entry.modelData.terminals
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.scheme.onSurfaceVariant
                    }
                    MaterialIcon {
                        name: entry.modelData.pinned ? "push_pin" : "add"
                        size: 20
                        color: Theme.scheme.primary
                    }
                }
            }
        }
        Item { implicitHeight: 12 }
    }
}
