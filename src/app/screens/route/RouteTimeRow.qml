import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Kolvane

// Departure or arrival time: "Now" or the chosen day and time; back to now while one is set.
RowLayout {
    id: root
    property RouteScreenModel vm
    spacing: 8

    Rectangle {
        objectName: "timeRow"
        Layout.fillWidth: true
        implicitHeight: 56
        radius: 16
        color: "transparent"
        border.color: Theme.scheme.primary
        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: root.vm.pickTime()
            Ripple {
                anchors.fill: parent
                clipRadius: 16
                pressed: area.pressed
                anchor: area
                active: area.pressed
                color: root.Material.rippleColor
            }
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 12
            spacing: 10
            Rectangle {
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                radius: 10
                color: Theme.scheme.primaryContainer
                MaterialIcon {
                    anchors.centerIn: parent
                    name: root.vm.arrival ? "sports_score_rounded" : "schedule_rounded"
                    size: 20
                    color: Theme.scheme.onPrimaryContainer
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    objectName: "timeLabel"
                    Layout.fillWidth: true
                    text: root.vm.timeLabel
                    font.pixelSize: 12
                    color: Theme.scheme.onSurfaceVariant
                }
                Label {
                    objectName: "timeValue"
                    Layout.fillWidth: true
                    text: root.vm.timeValue
                    font.pixelSize: 15
                    font.weight: 700
                    color: Theme.scheme.onSurface
                }
            }
            Label {
                text: root.vm.texts.change
                font.weight: 600
                color: Theme.scheme.primary
            }
            MaterialIcon { name: "expand_more_rounded"; size: 20; color: Theme.scheme.primary }
        }
    }
    // Built while a time is set only, and compiled then too.
    Loader {
        active: root.vm.timeSet
        visible: active
        Layout.preferredWidth: 56
        Layout.preferredHeight: 56
        Component.onCompleted: setSource("RouteBackToNow.qml", { vm: root.vm })
    }
}
