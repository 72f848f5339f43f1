import QtQuick
import QtQuick.Templates as T
import Kolvane

// A list section's title in capitals, with an optional trailing component. The templates'
// control and label with the style's measures: the style's would compile with the first frame
// only to set a colour that the title sets itself.
T.Control {
    id: root
    property string title
    property Component trailing: null

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 20
    topPadding: 22
    rightPadding: 12
    bottomPadding: 10

    // Anchored rather than laid out: the first frame has a section header, and the layouts
    // module would load and register with it.
    contentItem: Item {
        implicitWidth: sectionTitle.implicitWidth + trailer.implicitWidth + trailer.anchors.rightMargin
        implicitHeight: Math.max(sectionTitle.implicitHeight, trailer.implicitHeight)
        T.Label {
            id: sectionTitle
            objectName: "sectionTitle"
            anchors.left: parent.left
            anchors.right: trailer.left
            anchors.verticalCenter: parent.verticalCenter
            text: Widgets.headerTitle(root.title)
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: 800
            font.letterSpacing: 1.2
            color: Theme.scheme.onSurfaceVariant
            elide: Text.ElideRight
        }
        Loader {
            id: trailer
            anchors.right: parent.right
            anchors.rightMargin: Widgets.trailingInset(item, root.leftPadding, root.rightPadding)
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: root.trailing
            active: root.trailing !== null
            visible: active
        }
    }
}
