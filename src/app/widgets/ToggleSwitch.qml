import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kolvane

// A switch in the style's shape whose raised knob and highlight are ours (see SoftShadow and
// Highlight), so that every renderer draws them right.
Switch {
    id: control

    indicator: Item {
        implicitWidth: 38
        implicitHeight: 32
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2

        Rectangle {
            width: parent.width
            height: 14
            radius: height / 2
            y: (parent.height - height) / 2
            color: !control.enabled ? control.Material.switchDisabledTrackColor
                 : control.checked ? control.Material.switchCheckedTrackColor : control.Material.switchUncheckedTrackColor
        }
        SoftShadow {
            x: knob.x
            y: knob.y
            width: knob.width
            height: knob.height
            radius: knob.radius
            elevation: 1
        }
        Rectangle {
            id: knob
            objectName: "switchKnob"
            x: Math.max(0, Math.min(parent.width - width, control.visualPosition * parent.width - width / 2))
            y: (parent.height - height) / 2
            width: 20
            height: 20
            radius: width / 2
            color: !control.enabled ? control.Material.switchDisabledHandleColor
                 : control.checked ? control.Material.switchCheckedHandleColor : control.Material.switchUncheckedHandleColor
            Behavior on x {
                enabled: !control.pressed
                SmoothedAnimation { duration: 300 }
            }
        }
        Highlight {
            x: knob.x + knob.width / 2 - width / 2
            y: knob.y + knob.height / 2 - height / 2
            width: 28
            height: 28
            pressed: control.pressed
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: control.checked ? control.Material.highlightedRippleColor : control.Material.rippleColor
        }
    }
}
