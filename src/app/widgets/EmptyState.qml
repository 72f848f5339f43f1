import QtQuick
import QtQuick.Templates as T
import Kolvane

// A centred note for a list with nothing to show: icon disc, title, subtitle, action.
// Labels on the templates' type, each with its own colour: the style's label would compile
// with the first frame only to set one.
Item {
    id: root
    property string icon
    property string title
    property string subtitle
    property Component action: null

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, Math.min(root.width - 32, 360))
        spacing: 0

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 76
            height: 76
            radius: 38
            color: Theme.scheme.surfaceContainerHigh
            MaterialIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 36
                color: Theme.scheme.onSurfaceVariant
            }
        }
        Item { width: 1; height: 16 }
        T.Label {
            objectName: "emptyTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.components.titleMediumSize
            font.weight: Theme.components.titleMediumWeight
            color: Theme.scheme.onSurface
        }
        Item { width: 1; height: 6; visible: root.subtitle.length > 0 }
        T.Label {
            objectName: "emptySubtitle"
            visible: root.subtitle.length > 0
            width: parent.width
            text: root.subtitle
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.components.bodySize
            color: Theme.scheme.onSurfaceVariant
        }
        Item { width: 1; height: 16; visible: root.action !== null }
        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            sourceComponent: root.action
            active: root.action !== null
            visible: active
        }
    }
}
