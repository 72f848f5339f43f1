import QtQuick
import QtQuick.Controls
import Kolvane

// The active leave reminder's banner: a tap opens its ride, the close button removes it.
InfoBanner {
    id: root
    required property LeaveReminderBannerModel vm
    objectName: "leaveReminderInfo"
    color: "#2256FD"
    pulse: root.vm.pulse
    icon.name: root.vm.icon
    title: root.vm.title
    subtitle: root.vm.subtitle
    tappable: true
    onTap: root.vm.open()
    trailing: Component {
        IconToolButton {
            objectName: "leaveReminderClose"
            implicitWidth: 32
            implicitHeight: 32
            padding: 6
            HoverTip.text: root.vm.closeLabel
            HoverTip.hovered: hovered
            Accessible.name: root.vm.closeLabel
            contentItem: MaterialIcon { name: "close"; size: 20; color: "#2256FD" }
            onClicked: root.vm.close()
        }
    }
}
