pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// Segmented tabs on a rounded track. `labelOf(value)` names a value, `leadingOf(value,
// selected)` may give a component shown before the label. Tapping any segment, the
// selected one too, emits select(value).
Rectangle {
    id: root
    property var items: []
    property var selected
    property var labelOf: function(value) { return String(value) }
    property var leadingOf: function(value, isSelected) { return null }
    property bool expand: false
    signal select(var value)

    readonly property int trackPadding: 3

    implicitWidth: row.implicitWidth + 2 * trackPadding
    implicitHeight: row.implicitHeight + 2 * trackPadding
    radius: 13
    color: Theme.components.pillTrack

    RowLayout {
        id: row
        x: root.trackPadding
        y: root.trackPadding
        width: root.expand ? root.width - 2 * root.trackPadding : implicitWidth
        spacing: 0

        Repeater {
            // Keyed by value: segments that stay keep their delegates when the items change.
            model: KeyedRows { source: root.items }
            delegate: Item {
                id: segment
                required property var modelData
                required property int index
                readonly property bool isSelected: modelData === root.selected
                readonly property var leading: root.leadingOf(modelData, isSelected)

                objectName: "pillSegment" + index
                Layout.fillWidth: root.expand
                Layout.preferredWidth: root.expand ? 1 : implicitWidth
                implicitWidth: content.implicitWidth + 28
                implicitHeight: 36

                Accessible.role: Accessible.Button
                Accessible.name: label.text
                Accessible.checkable: true
                Accessible.checked: isSelected

                // A soft shadow under the selected segment in the light theme.
                Rectangle {
                    anchors.fill: box
                    anchors.topMargin: 1
                    anchors.bottomMargin: -1
                    radius: 10
                    color: Theme.components.pillShadowColor
                    visible: segment.isSelected && Theme.components.pillShadow
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: -1
                        radius: 11
                        z: -1
                        color: Qt.rgba(parent.color.r, parent.color.g, parent.color.b, parent.color.a / 3)
                    }
                }
                Rectangle {
                    id: box
                    anchors.fill: parent
                    radius: 10
                    color: segment.isSelected ? Theme.components.pillSelected : "transparent"
                    Behavior on color { ColorAnimation { duration: Theme.animationMs } }
                }
                Row {
                    id: content
                    // Room for the label once the leading component has its place.
                    readonly property real room: segment.width - 16
                        - (leadingLoader.active ? leadingLoader.width + 6 : 0)
                    anchors.centerIn: parent
                    spacing: 0
                    Loader {
                        id: leadingLoader
                        sourceComponent: segment.leading
                        active: segment.leading !== null && segment.leading !== undefined
                        visible: active
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Item { width: leadingLoader.active ? 6 : 0; height: 1 }
                    Label {
                        id: label
                        width: Math.max(0, Math.min(implicitWidth, content.room))
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.labelOf(segment.modelData)
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        font.weight: segment.isSelected ? 800 : 600
                        color: segment.isSelected ? Theme.scheme.onSurface : Theme.scheme.onSurfaceVariant
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.select(segment.modelData)
                }
            }
        }
    }
}
