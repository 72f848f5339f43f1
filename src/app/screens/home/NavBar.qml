import QtQuick
import QtQuick.Templates as T
import Kolvane

// The home shell's bottom navigation: five destinations, labels always shown, the
// selected one on an indicator pill, the disruptions tab with its badge.
// Labels on the templates' type, each with its own colour: the style's label would compile
// with the first frame only to set one.
Rectangle {
    id: bar
    property int currentIndex: 1
    property int majorDisruptions: 0
    signal select(int index)

    implicitHeight: Theme.components.navBarHeight
    color: Theme.components.navBarBackground
    Behavior on color { ColorAnimation { duration: Theme.animationMs } }

    // The bar spans the window; its destinations share the readable column.
    Row {
        id: row
        x: Theme.columnInset(bar.width)
        width: Theme.columnWidth(bar.width)
        height: parent.height
        Repeater {
            id: destinations
            // Keyed by icon: a language switch relabels the tabs instead of building them again.
            model: KeyedRows { source: HomeNav.destinations; keyField: "icon" }
            delegate: T.AbstractButton {
                id: destination
                required property int index
                required property var modelData
                readonly property bool selected: bar.currentIndex === index
                objectName: "navTab" + index
                width: row.width / Math.max(1, destinations.count)
                height: bar.height
                text: modelData.label
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                onClicked: bar.select(index)

                contentItem: Item {
                    Rectangle {
                        id: pill
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 8
                        width: 56
                        height: 30
                        radius: 15
                        color: destination.selected ? Theme.components.navIndicator : "transparent"
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: destination.selected ? destination.modelData.selectedIcon : destination.modelData.icon
                            size: 24
                            color: destination.selected ? Theme.components.navSelected : Theme.components.navUnselected
                        }
                        // Only a destination with a badge builds one.
                        Loader {
                            x: parent.width / 2 + 4
                            y: -2
                            active: destination.modelData.badge === true
                            sourceComponent: Rectangle {
                                objectName: "navBadge"
                                readonly property string label: HomeNav.badgeText(bar.majorDisruptions)
                                visible: label.length > 0
                                height: 16
                                width: Math.max(16, badgeText.implicitWidth + 8)
                                radius: 8
                                color: Theme.badge
                                T.Label {
                                    id: badgeText
                                    objectName: "navBadgeText"
                                    anchors.centerIn: parent
                                    text: parent.label
                                    color: "white"
                                    font.family: Theme.textFamily
                                    font.pixelSize: 11
                                    font.weight: 700
                                }
                            }
                        }
                    }
                    T.Label {
                        anchors.top: pill.bottom
                        anchors.topMargin: 4
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: destination.modelData.label
                        font.family: Theme.textFamily
                        font.pixelSize: Theme.components.navLabelSize
                        font.weight: destination.selected ? Theme.components.navLabelWeightSelected
                                                          : Theme.components.navLabelWeight
                        color: destination.selected ? Theme.components.navSelected : Theme.components.navUnselected
                    }
                }
            }
        }
    }
}
