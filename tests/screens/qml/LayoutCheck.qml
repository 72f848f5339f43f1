import QtQuick
import QtQuick.Controls
import Kolvane

// Slips of a layout beside their sound counterparts, for the layout check's own test.
Window {
    id: window
    width: 430; height: 900; visible: true
    // The pushed page's way back in a bar that stays, instead of at the top of its list.
    property bool backStays: false

    Column {
        width: parent.width
        spacing: 8
        // Filled buttons: the style's, with square corners, and a rounded one.
        Row {
            spacing: 8
            Button { objectName: "squareButton"; highlighted: true; text: "Square" }
            FilledButton { objectName: "roundButton"; text: "Round" }
        }
        // Rounded cards holding a tint: one fills the card's box, one keeps to its shape.
        Row {
            spacing: 8
            Rectangle {
                width: 200; height: 60; radius: 16; color: "white"; border.width: 1; border.color: "#ccc"
                Rectangle { objectName: "boxTint"; anchors.fill: parent; color: "#332256FD" }
            }
            Rectangle {
                width: 200; height: 60; radius: 16; color: "white"; border.width: 1; border.color: "#ccc"
                Rectangle { objectName: "shapedTint"; anchors.fill: parent; anchors.margins: 1; radius: 15; color: "#332256FD" }
            }
        }
        // Round marks: one over a name's letters, one beside them.
        Item {
            width: 300; height: 40
            Label { id: covered; text: "U1"; font.pixelSize: 24 }
            Rectangle { objectName: "markOnName"; x: covered.width / 2; y: 6; width: 14; height: 14; radius: 7; color: "black" }
            Label { id: clear; x: 150; text: "U2"; font.pixelSize: 24 }
            Rectangle { objectName: "markBeside"; x: clear.x + clear.width + 4; y: 0; width: 14; height: 14; radius: 7; color: "black" }
        }
        // Sections: one with nothing under it before the next, one with a row.
        SectionHeader { width: parent.width; title: "Standing empty" }
        SectionHeader { width: parent.width; title: "With a row" }
        Label { text: "A row"; leftPadding: 20 }
    }

    StackView {
        objectName: "navigator"
        y: 420
        width: parent.width
        height: 480
        initialItem: Page {}
        Component.onCompleted: push(pushed, StackView.Immediate)
    }
    Component {
        id: pushed
        Page {
            header: ToolBar {
                visible: window.backStays
                ToolButton { objectName: "backButton"; text: "Back" }
            }
            Flickable {
                anchors.fill: parent
                contentHeight: 2000
                ToolButton { objectName: "backButton"; visible: !window.backStays; text: "Back" }
            }
        }
    }
}
