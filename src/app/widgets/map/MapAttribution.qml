import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kolvane

// The base map's credit: a small badge at the bottom right that opens a panel.
Item {
    id: root
    property bool open: false

    RoundButton {
        id: badge
        objectName: "mapAttributionBadge"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        width: 28
        height: 28
        padding: 0
        text: "i"
        font.bold: true
        Accessible.name: MapTexts.attributionLabel
        onClicked: root.open = !root.open
        // The style's raised face, with a shadow and highlight that every renderer draws right.
        background: Item {
            implicitWidth: badge.Material.buttonHeight
            implicitHeight: badge.Material.buttonHeight
            SoftShadow {
                anchors.fill: parent
                radius: badge.radius
                elevation: badge.Material.elevation
            }
            Rectangle {
                objectName: "mapAttributionFace"
                anchors.fill: parent
                radius: badge.radius
                color: !badge.enabled ? badge.Material.buttonDisabledColor : badge.Material.buttonColor
                Highlight {
                    anchors.fill: parent
                    clipRadius: badge.radius
                    pressed: badge.pressed
                    anchor: badge
                    active: badge.enabled && (badge.down || badge.visualFocus || badge.hovered)
                    color: badge.Material.rippleColor
                }
            }
        }
    }

    Rectangle {
        objectName: "mapAttributionPanel"
        visible: root.open
        anchors.right: badge.left
        anchors.verticalCenter: badge.verticalCenter
        anchors.rightMargin: 6
        width: label.implicitWidth + 20
        height: label.implicitHeight + 12
        radius: 8
        color: Theme.scheme.surfaceContainerHigh
        Label {
            id: label
            objectName: "mapAttributionText"
            anchors.centerIn: parent
            text: MapTexts.attribution
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.scheme.onSurface
        }
    }
}
