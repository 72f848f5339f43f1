import QtQuick
import QtQuick.Templates as T
import Kolvane

// The one tool tip that every HoverTip shows: plain text on the inverse surface. HoverTip
// places it and keeps it inside the window; the templates' control, so that a page with a
// tip does not compile the style's.
T.ToolTip {
    id: tip
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    width: Math.min(implicitWidth, 320)
    margins: -1
    topPadding: 5
    bottomPadding: 5
    leftPadding: 8
    rightPadding: 8
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120; easing.type: Easing.OutQuad } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100; easing.type: Easing.InQuad } }

    contentItem: Text {
        objectName: "hoverTipText"
        text: tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.textFamily
        font.pixelSize: 12
        font.weight: 500
        color: Theme.scheme.onInverseSurface
    }
    background: Rectangle {
        objectName: "hoverTip"
        radius: 4
        color: Theme.scheme.inverseSurface
    }
}
