import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// Shown instead of the frame when start-up cannot go on; closing it ends the process.
ApplicationWindow {
    id: window
    objectName: "failureWindow"
    width: 400
    height: 190
    visible: true
    title: "Kolvane"
    property string message
    // Words as written, also on the style's buttons.
    font.capitalization: Font.MixedCase

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.scheme.primary
    Material.foreground: Theme.scheme.onSurface
    color: Theme.scheme.surface

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                name: "error_outline_rounded"
                size: 32
                color: Theme.scheme.error
            }
            Label {
                objectName: "failureMessage"
                Layout.fillWidth: true
                text: window.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.components.bodySize + 1
            }
        }
        Item { Layout.fillHeight: true }
        DialogButtonBox {
            objectName: "failureButtons"
            Layout.alignment: Qt.AlignRight
            standardButtons: DialogButtonBox.Close
            background: null
            delegate: TextButton {}
            onRejected: window.close()
        }
    }
}
