import QtQuick
import QtQuick.Layouts
import Kolvane

// Start and destination with the route marker and the swap button.
Rectangle {
    id: root
    property RouteScreenModel vm
    radius: 20
    color: Theme.scheme.surfaceContainerLow
    border.color: Theme.scheme.outlineVariant
    implicitHeight: row.implicitHeight + 16

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        spacing: 4
        // Ring, dashes, pin.
        Column {
            Layout.preferredWidth: 24
            Layout.alignment: Qt.AlignVCenter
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
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            RoutePlaceField {
                objectName: "routeFrom"
                Layout.fillWidth: true
                label: root.vm.texts.from
                value: root.vm.fromText
                set: root.vm.fromSet
                current: root.vm.fromCurrent
                onTap: root.vm.pickStart()
            }
            Rectangle { Layout.fillWidth: true; Layout.leftMargin: 8; height: 1; color: Theme.scheme.outlineVariant }
            RoutePlaceField {
                objectName: "routeTo"
                Layout.fillWidth: true
                label: root.vm.texts.to
                value: root.vm.toText
                set: root.vm.toSet
                current: root.vm.toCurrent
                onTap: root.vm.pickDestination()
            }
        }
        CircleIconButton {
            objectName: "swapButton"
            Layout.alignment: Qt.AlignVCenter
            icon.name: "swap_vert_rounded"
            tooltip: root.vm.texts.swap
            size: 44
            onTap: root.vm.swap()
        }
    }
}
