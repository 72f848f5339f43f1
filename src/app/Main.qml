import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 430
    height: 900
    visible: true
    title: "Kolvane"

    Page {
        anchors.fill: parent
        Label {
            objectName: "productName"
            anchors.centerIn: parent
            text: "Kolvane"
            font.pixelSize: 32
            font.weight: Font.Medium
        }
    }
}
