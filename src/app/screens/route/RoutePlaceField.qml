import QtQuick
import QtQuick.Templates as T
import Kolvane

// One end of the route: a small label over the place's name or the placeholder.
// Labels on the templates' type, each with its own colour: the style's label would compile
// with the first frame only to set one.
Item {
    id: root
    property string label
    property string value
    property bool set: false
    property bool current: false
    signal tap()

    implicitHeight: column.implicitHeight + 16
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.tap()
        Highlight {
            anchors.fill: parent
            clipRadius: 10
            pressed: area.pressed
            anchor: area
            active: area.pressed
            color: Theme.components.rippleColor
        }
    }
    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 2
        T.Label {
            text: root.label
            font.pixelSize: 11
            font.weight: 700
            font.letterSpacing: 1.1
            color: Theme.scheme.onSurfaceVariant
        }
        T.Label {
            objectName: "placeValue"
            width: parent.width
            // The icon sits in the padding, so the text moves with it without a relayout.
            leftPadding: root.current ? 24 : 0
            text: root.value
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 16
            font.weight: root.set ? 700 : 500
            color: root.current ? Theme.scheme.primary
                                : (root.set ? Theme.scheme.onSurface : Theme.scheme.onSurfaceVariant)
            Loader {
                active: root.current
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: MaterialIcon { name: "my_location_rounded"; size: 18; color: Theme.scheme.primary }
            }
        }
    }
}
