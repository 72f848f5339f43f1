import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// Saves a station for the home-screen widgets, with none or some of its lines, and lists
// the station's saved pins. Opened by the window's showPinSheet.
BottomSheet {
    id: sheet
    objectName: "pinSheet"
    property alias station: pins.station

    PinSheetModel { id: pins }

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 12
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: pins.texts.title
            font.pixelSize: 20
            font.weight: 700
            color: Theme.scheme.onSurface
        }
        Label {
            objectName: "pinHint"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: pins.texts.hint
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: Theme.scheme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 6
            Repeater {
                // Keyed by line: a tap restyles its chip instead of building the strip again.
                model: KeyedRows { source: pins.lines }
                delegate: AbstractButton {
                    id: chip
                    required property string modelData
                    readonly property bool chosen: pins.selected.indexOf(modelData) >= 0
                    objectName: "pinChip_" + modelData
                    implicitWidth: badge.implicitWidth + 20
                    implicitHeight: 36
                    onClicked: pins.toggle(modelData)
                    background: Rectangle {
                        radius: 10
                        color: chip.chosen ? Theme.scheme.secondaryContainer : "transparent"
                        border.width: 1
                        border.color: chip.chosen ? Theme.scheme.secondary : Theme.scheme.outlineVariant
                    }
                    contentItem: Item {
                        LineBadge { id: badge; anchors.centerIn: parent; line: chip.modelData; size: 20 }
                    }
                }
            }
        }
        FilledButton {
            objectName: "pinSave"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            iconName: "widgets"
            text: pins.saveLabel
            onClicked: {
                pins.save()
                sheet.close()
            }
        }
        Label {
            visible: pins.existing.length > 0
            Layout.leftMargin: 20
            Layout.topMargin: 4
            text: pins.texts.existing
            font.pixelSize: 13
            font.weight: 700
            color: Theme.scheme.onSurfaceVariant
        }
        Repeater {
            model: KeyedRows { source: pins.existing }
            delegate: RowLayout {
                required property var modelData
                required property int index
                objectName: "pinSaved" + index
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 8
                spacing: 10
                MaterialIcon { name: "widgets"; size: 20; color: Theme.scheme.onSurfaceVariant }
                Label {
                    Layout.fillWidth: true
                    text: modelData.text
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: Theme.scheme.onSurface
                    elide: Text.ElideRight
                }
                IconToolButton {
                    objectName: "pinSavedRemove" + index
                    Accessible.name: pins.texts.remove
                    HoverTip.text: pins.texts.remove
                    HoverTip.hovered: hovered
                    contentItem: MaterialIcon { name: "delete_outline"; size: 22; color: Theme.scheme.onSurfaceVariant }
                    onClicked: pins.removeExisting(index)
                }
            }
        }
        WidgetHowTo {
            compact: true
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
        }
        Item { implicitHeight: 16 }
    }
}
