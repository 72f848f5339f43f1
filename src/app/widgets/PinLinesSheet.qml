import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// Every line of the network by group, with a search field; a tap pins or unpins a line.
BottomSheet {
    id: sheet
    objectName: "pinLinesSheet"
    readonly property alias model: lines

    share: 0.8
    minShare: 0.5
    maxShare: 0.95

    PinLinesSheetModel { id: lines; query: field.text }
    onAboutToShow: field.text = ""

    ColumnLayout {
        id: column
        width: parent ? parent.width : 400
        spacing: 0
        readonly property real tileWidth: Math.floor((width - 40 - 5 * 8) / 6)

        Label {
            objectName: "pinLinesTitle"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.fillWidth: true
            text: lines.texts.title
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.weight: 800
            color: Theme.scheme.onSurface
        }
        Label {
            objectName: "pinLinesSubtitle"
            Layout.topMargin: 2
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.fillWidth: true
            text: lines.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.scheme.onSurfaceVariant
        }
        TextField {
            id: field
            objectName: "pinLinesField"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            leftPadding: 44
            placeholderText: lines.texts.hint
            inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            MaterialIcon {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 22
                color: Theme.scheme.onSurfaceVariant
            }
        }
        Repeater {
            model: lines.groups
            delegate: ColumnLayout {
                id: group
                required property var modelData
                Layout.fillWidth: true
                spacing: 0
                SectionHeader {
                    Layout.fillWidth: true
                    title: group.modelData.title
                }
                Flow {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    spacing: 8
                    Repeater {
                        model: KeyedRows { source: group.modelData.tiles; keyField: "line" }
                        delegate: PinLinesSheetTile {
                            required property var modelData
                            objectName: "pinLine_" + modelData.line
                            line: modelData.line
                            pinned: modelData.pinned
                            label: modelData.label
                            width: column.tileWidth
                            onTapped: lines.toggle(modelData.line)
                        }
                    }
                }
            }
        }
        EmptyState {
            objectName: "pinLinesNone"
            visible: lines.nothingFound
            Layout.fillWidth: true
            Layout.topMargin: 32
            icon: "search_off"
            title: lines.texts.none
        }
        Item { implicitHeight: Qt.inputMethod.keyboardRectangle.height + 24 }
    }
}
