import QtQuick
import QtQuick.Controls
import Kolvane

// A filled, fully rounded button with an optional glyph before its label: the shape of every
// filled button (the style's own has square corners). Tonal by its colours.
Button {
    id: button
    property string iconName
    property color fill: Theme.scheme.primary
    property color ink: Theme.scheme.onPrimary

    implicitHeight: 44
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    leftPadding: 20
    rightPadding: 20
    hoverEnabled: true
    font.weight: 700
    Accessible.name: text

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            MaterialIcon {
                visible: button.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: 18
                color: button.ink
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                textFormat: Text.PlainText
                font: button.font
                color: button.ink
            }
        }
    }
    background: Rectangle {
        radius: height / 2
        color: button.fill
        opacity: button.enabled ? 1 : 0.38
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: button.ink
            opacity: button.pressed ? 0.12 : button.hovered ? 0.08 : 0
        }
    }
}
