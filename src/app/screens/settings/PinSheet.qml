import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// Saves a station for the home-screen widgets with none, some or all of its lines, and
// deletes the station's existing widget entries.
BottomSheet {
    id: sheet
    objectName: "pinSheet"
    property alias station: pins.station

    PinSheetModel { id: pins }

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 10
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: pins.station.name
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.weight: 700
            color: Theme.scheme.onSurface
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: pins.texts.hint
            font.pixelSize: 13
            color: Theme.scheme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 8
            Repeater {
                model: pins.lines
                delegate: FilterPill {
                    required property string modelData
                    required property int index
                    objectName: "pinLine_" + modelData
                    label: modelData
                    selected: pins.selected.indexOf(modelData) >= 0
                    onTap: pins.toggle(modelData)
                }
            }
        }
        Button {
            objectName: "pinSave"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            highlighted: true
            text: pins.texts.save + " · " + pins.summary
            font.capitalization: Font.MixedCase
            font.weight: 700
            onClicked: {
                pins.save()
                sheet.close()
            }
        }
        Label {
            visible: pins.existing.length > 0
            Layout.leftMargin: 20
            Layout.topMargin: 6
            text: pins.texts.existing
            font.pixelSize: 13
            font.weight: 700
            color: Theme.scheme.onSurfaceVariant
        }
        Repeater {
            model: pins.existing
            delegate: RowLayout {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 8
                Label {
                    Layout.fillWidth: true
                    text: modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: Theme.scheme.onSurface
                    elide: Text.ElideRight
                }
                ToolButton {
                    objectName: "pinExistingRemove" + index
                    Accessible.name: pins.texts.remove
                    ToolTip.visible: hovered
                    ToolTip.text: pins.texts.remove
                    contentItem: MaterialIcon { name: "delete_outline"; size: 22; color: Theme.scheme.onSurfaceVariant }
                    onClicked: pins.removeExisting(index)
                }
            }
        }
        Item { implicitHeight: 16 }
    }
}
