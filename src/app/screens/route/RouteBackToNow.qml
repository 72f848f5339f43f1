import QtQuick
import QtQuick.Controls
import Kolvane

// Back to "now" from a chosen time.
RoundButton {
    id: root
    objectName: "backToNow"
    required property RouteScreenModel vm
    radius: 16
    flat: true
    contentItem: MaterialIcon { name: "close_rounded"; size: 22; color: Theme.scheme.onSurface }
    background: Rectangle { radius: 16; color: "transparent"; border.color: Theme.scheme.outline }
    HoverTip.text: root.vm.texts.backToNow
    HoverTip.hovered: hovered
    onClicked: root.vm.backToNow()
}
