import Kolvane

// The route tab's scroll bar, the lists' own; built after the first frame.
ListScrollBar {
    objectName: "routeScrollBar"
}
