import QtQuick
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

    // Built only while there is a reminder to show.
    Loader {
        id: banner
        x: root.sideInset
        y: root.topInset
        width: root.width - 2 * root.sideInset
        active: vm.shown
        // Compiles with the first reminder, not with the frame.
        Component.onCompleted: setSource("LeaveReminderInfo.qml", { vm: vm })
    }
}
