import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// A modal sheet from the bottom edge with a drag handle; it may take the full height.
// Dragging the handle down, a tap outside or Escape close it.
Popup {
    id: sheet
    default property alias body: holder.data

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? parent.width : 400
    height: Math.min(implicitHeight, parent ? parent.height : implicitHeight)
    y: parent ? parent.height - height : 0

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }

    background: Rectangle {
        color: Theme.components.sheetBackground
        radius: 28
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Item {
            objectName: "sheetHandle"
            Layout.fillWidth: true
            Layout.preferredHeight: 24
            Rectangle {
                anchors.centerIn: parent
                width: 32
                height: 4
                radius: 2
                color: Theme.scheme.onSurfaceVariant
                opacity: 0.4
            }
            DragHandler {
                target: null
                xAxis.enabled: false
                onActiveChanged: if (!active && centroid.scenePosition.y - centroid.scenePressPosition.y > 60) sheet.close()
            }
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: holder.implicitHeight
            contentHeight: holder.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Item {
                id: holder
                width: parent.width
                implicitHeight: childrenRect.height
            }
        }
    }
}
