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
    // A share of the window's height to open at (0: as high as the content); the handle then
    // drags it between minShare and maxShare, and below minShare the sheet closes.
    property real share: 0
    property real minShare: 0
    property real maxShare: 1
    property real currentShare: share
    onAboutToShow: currentShare = share

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    // In a wide window the sheet is the readable column, centred over the dimmed page.
    width: parent ? Theme.columnWidth(parent.width) : 400
    x: parent ? Theme.columnInset(parent.width) : 0
    height: share > 0 && parent ? parent.height * Math.min(maxShare, currentShare - handleDrag.pulled)
                                : Math.min(implicitHeight, parent ? parent.height : implicitHeight)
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
                id: handleDrag
                // While dragging a sized sheet: the share pulled down (negative: up).
                readonly property real pulled: active && sheet.share > 0 && sheet.parent
                                               ? translation.y / sheet.parent.height : 0
                property real lastPulled: 0
                onPulledChanged: if (active) lastPulled = pulled
                target: null
                xAxis.enabled: false
                onActiveChanged: {
                    if (active) {
                        lastPulled = 0
                    } else if (sheet.share > 0) {
                        const left = sheet.currentShare - lastPulled
                        if (left < sheet.minShare) sheet.close()
                        else sheet.currentShare = Math.min(sheet.maxShare, left)
                    } else if (centroid.scenePosition.y - centroid.scenePressPosition.y > 60) {
                        sheet.close()
                    }
                }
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
