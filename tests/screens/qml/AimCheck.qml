import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// What the driver's clicks meet: a banner that the layout places under the button only on the
// next polish (until then it lies over the button, at the column's origin), a label over a
// mouse area, a label nothing takes, a cover over everything, a modal sheet.
ApplicationWindow {
    id: window
    width: 400
    height: 600
    visible: true

    property bool bannerShown: false
    property int targetClicks: 0
    property int labelClicks: 0
    property int bannerPresses: 0

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Button {
            objectName: "target"
            text: "Target"
            Layout.topMargin: 10
            onClicked: window.targetClicks++
        }
        Rectangle {
            objectName: "banner"
            visible: window.bannerShown
            // Its size until the layout places it, as a control's content gives it one.
            implicitWidth: 400
            implicitHeight: 80
            Layout.fillWidth: true
            color: "tomato"
            MouseArea {
                anchors.fill: parent
                onPressed: window.bannerPresses++
            }
        }
        Item {
            Layout.preferredWidth: 200
            Layout.preferredHeight: 40
            MouseArea {
                anchors.fill: parent
                onClicked: window.labelClicks++
            }
            Label {
                objectName: "labelOnArea"
                anchors.centerIn: parent
                text: "on an area"
            }
        }
        Label {
            objectName: "bareLabel"
            text: "on nothing"
        }
        Item { Layout.fillHeight: true }
    }

    Rectangle {
        objectName: "cover"
        anchors.fill: parent
        color: "transparent"
        visible: false
        MouseArea { anchors.fill: parent }
    }

    Popup {
        objectName: "sheet"
        modal: true
        x: 50
        y: 300
        width: 300
        height: 200
        closePolicy: Popup.CloseOnPressOutside
        contentItem: Button {
            objectName: "sheetButton"
            text: "In the sheet"
        }
    }
}
