import QtQuick.Controls

// The route tab's scroll bar, in the style's look; built after the first frame.
ScrollBar {
    objectName: "routeScrollBar"
}
