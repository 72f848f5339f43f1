import QtQuick
import Kolvane

// The round marker of one vehicle: the kind's icon, or the run's emoji picture.
Item {
    id: root
    property color color: Theme.brand
    property int kind: LineKind.LineKind.tram
    property string emoji: ""
    property real size: 32
    property real borderWidth: 2
    property bool shadow: false
    property real inset: 0.1

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: Badges.markerLabel(kind, emoji)

    // Software rendering has no blur: a few widening rings stand in for it.
    Repeater {
        model: root.shadow ? 4 : 0
        Rectangle {
            required property int index
            x: -(index + 1)
            y: 2 - (index + 1)
            width: root.size + 2 * (index + 1)
            height: width
            radius: width / 2
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, 0.35 / 4)
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.color
        border.width: root.borderWidth
        border.color: "white"
    }
    MaterialIcon {
        visible: root.emoji === ""
        anchors.centerIn: parent
        name: Badges.kindIcon(root.kind)
        size: 0.55 * root.size
        color: "white"
    }
    Rectangle {
        id: inner
        visible: root.emoji !== ""
        anchors.fill: parent
        anchors.margins: root.borderWidth + 1.5
        radius: width / 2
        color: "white"
        Item {
            id: space
            anchors.fill: parent
            anchors.margins: root.inset * root.size
            Image {
                id: picture
                objectName: "emojiPicture"
                anchors.fill: parent
                source: Badges.pictureOf(root.emoji)
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
                visible: status === Image.Ready
                Accessible.ignored: true
            }
            Text {
                objectName: "emojiText"
                visible: picture.status !== Image.Ready
                anchors.centerIn: parent
                text: root.emoji
                textFormat: Text.PlainText
                font.pixelSize: 20
                lineHeight: 1.1
                scale: Math.min(1, space.width / Math.max(1, implicitWidth), space.height / Math.max(1, implicitHeight))
                Accessible.ignored: true
            }
        }
    }
}
