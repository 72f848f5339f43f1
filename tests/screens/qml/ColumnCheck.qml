import QtQuick
import QtQuick.Controls
import Kolvane

// Content in and beside a readable column of a 1280 px window, for the column check's own test.
Window {
    width: 1280; height: 1000; visible: true
    Column {
        x: 320; width: 640
        Label { text: "In the column" }
        ItemDelegate { width: parent.width; text: "A row" }
        Rectangle {
            width: parent.width; height: 48; color: "#ddd"
            MouseArea { anchors.fill: parent }
        }
        // Answers only on its right half.
        Rectangle {
            width: parent.width; height: 48; color: "#ddd"
            MouseArea { objectName: "halfCard"; x: parent.width / 2; width: parent.width / 2; height: parent.height }
        }
    }
    Label { objectName: "strayText"; x: 20; y: 300; text: "Beside the column" }
    // Painted across the window, pressed only in the column.
    Rectangle {
        y: 350; width: parent.width; height: 56; color: "#eee"
        ItemDelegate { objectName: "paintedRow"; x: 320; width: 640; height: 56; text: "Dead margins" }
    }
    MouseArea { objectName: "wideArea"; y: 420; width: parent.width; height: 48 }
    MapView {
        y: 500; width: parent.width; height: 400
        Label { text: "On the map" }
    }
    RoundButton { x: 1200; y: 850; width: 40; height: 40; text: "+" }
}
