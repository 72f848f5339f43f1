import QtQuick
import QtQuick.Controls
import Kolvane

// The active leave reminder, inset 16 px at the sides and 12 px at the top; nothing at all
// while there is none. A tap opens its ride, the close button removes it.
Item {
    id: root
    objectName: "leaveReminderBanner"
    property real sideInset: 16
    property real topInset: 12
    implicitHeight: vm.shown ? banner.implicitHeight + topInset : 0
    visible: vm.shown

    LeaveReminderBannerModel { id: vm }

    InfoBanner {
        id: banner
        objectName: "leaveReminderInfo"
        x: root.sideInset
        y: root.topInset
        width: root.width - 2 * root.sideInset
        color: "#2256FD"
        pulse: vm.pulse
        icon.name: vm.icon
        title: vm.title
        subtitle: vm.subtitle
        tappable: true
        onTap: vm.open()
        trailing: Component {
            ToolButton {
                objectName: "leaveReminderClose"
                implicitWidth: 32
                implicitHeight: 32
                padding: 6
                ToolTip.visible: hovered
                ToolTip.text: vm.closeLabel
                Accessible.name: vm.closeLabel
                contentItem: MaterialIcon { name: "close"; size: 20; color: "#2256FD" }
                onClicked: vm.close()
            }
        }
    }
}
