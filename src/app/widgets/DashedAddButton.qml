import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kolvane

// A full-width "add something" area inside a dashed outline.
AbstractButton {
    id: root
    property string label
    signal tap()

    text: label
    implicitHeight: 48
    implicitWidth: content.implicitWidth + 32
    onClicked: root.tap()

    background: Item {
        DashedBorderPainter {
            anchors.fill: parent
            color: Theme.scheme.outline
            radius: 14
            strokeWidth: 1.5
        }
        Highlight {
            width: parent.width
            height: parent.height
            clipRadius: 14
            pressed: root.pressed
            anchor: root
            active: root.down || root.visualFocus || root.hovered
            color: root.Material.rippleColor
        }
    }

    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            MaterialIcon {
                name: "add_rounded"
                size: 20
                color: Theme.components.dashedAccent
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: root.label
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: 700
                color: Theme.components.dashedAccent
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
