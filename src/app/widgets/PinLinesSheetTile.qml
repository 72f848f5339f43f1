import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kolvane

// One line of the pin sheet in its colours; a star marks a pinned line.
AbstractButton {
    id: root
    property string line
    property bool pinned: false
    property string label
    signal tapped()
    readonly property var look: Badges.look(line, -1, 40, Theme.dark)

    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: pinned
    onClicked: root.tapped()

    background: Rectangle {
        radius: 10
        color: root.look.background
        Highlight {
            width: parent.width
            height: parent.height
            clipRadius: 10
            pressed: root.pressed
            anchor: root
            active: root.down || root.visualFocus || root.hovered
            color: Qt.rgba(1, 1, 1, 0.2)
        }
    }
    contentItem: Text {
        text: root.line
        textFormat: Text.PlainText
        color: root.look.foreground
        font.pixelSize: 15
        font.weight: 800
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        leftPadding: 4
        rightPadding: 4
    }
    Rectangle {
        objectName: "pinnedMark"
        visible: root.pinned
        width: 20
        height: 20
        radius: 10
        x: root.width + 5 - width
        y: -5
        color: "#2256FD"
        border.width: 2
        border.color: Theme.scheme.surfaceContainerLow
        MaterialIcon { anchors.centerIn: parent; name: "star"; size: 12; color: "white" }
    }
}
