import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kolvane

// The trip's bottom bar: follow the next ride live; "Reminder on" while a leave reminder is
// set for the trip, else a control that sets one while that is still possible.
Rectangle {
    id: root
    required property var bar
    required property var texts
    signal follow()
    signal toggleReminder()

    implicitHeight: column.implicitHeight + 20
    color: Theme.dark ? Theme.scheme.surfaceContainerLow : "white"
    Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant }

    Column {
        id: column
        x: Theme.columnInset(parent.width) + 16
        width: Theme.columnWidth(parent.width) - 32
        y: 12
        spacing: 6

        Row {
            width: parent.width
            spacing: 8
            // Reminded: the green "Reminder on" takes the free width.
            BarButton {
                objectName: "reminderOnButton"
                visible: root.bar.reminded
                width: parent.width - followIcon.width - 8
                iconName: "alarm_on_rounded"
                text: root.texts.reminderOn
                fill: Theme.dark ? Qt.rgba(0x0B / 255, 0x7F / 255, 0x52 / 255, 0.2) : "#E6F4EE"
                ink: Theme.dark ? "white" : "#0B7F52"
                onClicked: root.toggleReminder()
            }
            BarButton {
                objectName: "followButton"
                visible: !root.bar.reminded
                width: parent.width - (remindIcon.visible ? remindIcon.width + 8 : 0)
                iconName: "my_location_rounded"
                text: root.texts.follow
                fill: Theme.scheme.primary
                ink: Theme.scheme.onPrimary
                onClicked: root.follow()
            }
            CircleIconButton {
                id: remindIcon
                objectName: "remindButton"
                visible: !root.bar.reminded && root.bar.canRemind
                size: 48
                icon.name: "alarm_add_rounded"
                tooltip: root.texts.remind
                onTap: root.toggleReminder()
            }
            CircleIconButton {
                id: followIcon
                objectName: "followIconButton"
                visible: root.bar.reminded
                size: 48
                icon.name: "my_location_rounded"
                tooltip: root.texts.follow
                onTap: root.follow()
            }
        }
        Label {
            objectName: "barCaption"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.bar.caption
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.scheme.onSurfaceVariant
        }
    }

    component BarButton: AbstractButton {
        id: button
        property string iconName
        property color fill
        property color ink
        implicitHeight: 48
        hoverEnabled: true
        Accessible.name: text
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 8
                MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: button.iconName; size: 20; color: button.ink }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: button.text
                    font.pixelSize: 15
                    font.weight: 600
                    color: button.ink
                }
            }
        }
        background: Rectangle {
            radius: height / 2
            color: button.fill
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: button.ink
                opacity: button.pressed ? 0.12 : button.hovered ? 0.08 : 0
            }
        }
    }
}
