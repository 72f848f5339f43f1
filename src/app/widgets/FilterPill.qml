import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kolvane

// A stadium-shaped filter chip; `leading` is an optional component before the label.
AbstractButton {
    id: root
    property string label
    property bool selected: false
    property Component leading: null
    signal tap()

    text: label
    implicitHeight: 34
    implicitWidth: content.implicitWidth + 28
    onClicked: root.tap()
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        radius: height / 2
        color: root.selected ? Theme.components.filterSelectedBackground : Theme.components.filterBackground
        border.width: root.selected ? 0 : 1
        border.color: Theme.components.filterBorder
        Behavior on color { ColorAnimation { duration: Theme.animationMs } }
        Highlight {
            width: parent.width
            height: parent.height
            clipRadius: height / 2
            pressed: root.pressed
            anchor: root
            active: root.down || root.visualFocus || root.hovered
            color: root.Material.rippleColor
        }
    }

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 0
            Loader {
                id: leadingLoader
                sourceComponent: root.leading
                active: root.leading !== null
                visible: active
                anchors.verticalCenter: parent.verticalCenter
            }
            Item { width: leadingLoader.active ? 6 : 0; height: 1 }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: root.selected ? 800 : 600
                color: root.selected ? Theme.components.filterSelectedText : Theme.components.filterText
            }
        }
    }
}
