import QtQuick
import Kolvane

// Start and destination with the route marker and the swap button.
Rectangle {
    id: root
    property RouteScreenModel vm
    radius: 20
    color: Theme.scheme.surfaceContainerLow
    border.color: Theme.scheme.outlineVariant
    implicitHeight: Math.max(marker.implicitHeight, fields.implicitHeight, swap.implicitHeight) + 16

    // Marker, the two fields and the swap button side by side, each centred in the height.
    Item {
        anchors.fill: parent
        anchors.margins: 8
        // Ring, dashes, pin.
        Column {
            id: marker
            width: 24
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 14; height: 14; radius: 7
                color: "transparent"
                border.width: 3
                border.color: Theme.scheme.primary
            }
            Repeater {
                model: 3
                Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 2; height: 5; color: Theme.scheme.outline }
            }
            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "location_on_rounded"; size: 20; color: "#C62828" }
        }
        Column {
            id: fields
            anchors.left: marker.right
            anchors.leftMargin: 4
            anchors.right: swap.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            RoutePlaceField {
                objectName: "routeFrom"
                width: parent.width
                label: root.vm.texts.from
                value: root.vm.fromText
                set: root.vm.fromSet
                current: root.vm.fromCurrent
                onTap: root.vm.pickStart()
            }
            Rectangle { x: 8; width: parent.width - 8; height: 1; color: Theme.scheme.outlineVariant }
            RoutePlaceField {
                objectName: "routeTo"
                width: parent.width
                label: root.vm.texts.to
                value: root.vm.toText
                set: root.vm.toSet
                current: root.vm.toCurrent
                onTap: root.vm.pickDestination()
            }
        }
        CircleIconButton {
            id: swap
            objectName: "swapButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            icon.name: "swap_vert_rounded"
            tooltip: root.vm.texts.swap
            size: 44
            onTap: root.vm.swap()
        }
    }
}
