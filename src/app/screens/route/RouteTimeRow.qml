import QtQuick
import QtQuick.Templates as T
import Kolvane

// Departure or arrival time: "Now" or the chosen day and time; back to now while one is set.
// Labels on the templates' type, each with its own colour: the style's label would compile
// with the first frame only to set one.
Item {
    id: root
    property RouteScreenModel vm
    implicitHeight: 56

    Rectangle {
        objectName: "timeRow"
        anchors.left: parent.left
        anchors.right: backToNow.visible ? backToNow.left : parent.right
        anchors.rightMargin: backToNow.visible ? 8 : 0
        height: 56
        radius: 16
        color: "transparent"
        border.color: Theme.scheme.primary
        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: root.vm.pickTime()
            Highlight {
                anchors.fill: parent
                clipRadius: 16
                pressed: area.pressed
                anchor: area
                active: area.pressed
                color: Theme.components.rippleColor
            }
        }
        Rectangle {
            id: badge
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 10
            color: Theme.scheme.primaryContainer
            MaterialIcon {
                anchors.centerIn: parent
                name: root.vm.arrival ? "sports_score_rounded" : "schedule_rounded"
                size: 20
                color: Theme.scheme.onPrimaryContainer
            }
        }
        Column {
            anchors.left: badge.right
            anchors.leftMargin: 10
            anchors.right: change.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            T.Label {
                objectName: "timeLabel"
                width: parent.width
                text: root.vm.timeLabel
                font.pixelSize: 12
                color: Theme.scheme.onSurfaceVariant
            }
            T.Label {
                objectName: "timeValue"
                width: parent.width
                text: root.vm.timeValue
                font.pixelSize: 15
                font.weight: 700
                color: Theme.scheme.onSurface
            }
        }
        T.Label {
            id: change
            anchors.right: chevron.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: root.vm.texts.change
            font.weight: 600
            color: Theme.scheme.primary
        }
        MaterialIcon {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "expand_more_rounded"; size: 20; color: Theme.scheme.primary
        }
    }
    // Built while a time is set only, and compiled then too.
    Loader {
        id: backToNow
        anchors.right: parent.right
        active: root.vm.timeSet
        visible: active
        width: 56
        height: 56
        Component.onCompleted: setSource("RouteBackToNow.qml", { vm: root.vm })
    }
}
