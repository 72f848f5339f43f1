import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// A tinted notice (icon.name gives the icon): icon, title, subtitle, and a trailing component or a chevron when
// the banner can be tapped.
AbstractButton {
    id: root
    property bool pulse: false
    property string title
    property string subtitle
    // Lines the subtitle may take before it is cut.
    property int subtitleLines: 1
    property color color: Theme.scheme.primary
    property Component trailing: null
    property bool tappable: false
    signal tap()

    enabled: true
    hoverEnabled: tappable
    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    padding: 14
    onClicked: if (tappable) root.tap()

    background: Rectangle {
        radius: 16
        color: Widgets.tint(root.color, Theme.components.bannerTintAlpha)
        Behavior on color { ColorAnimation { duration: Theme.animationMs } }
        Highlight {
            visible: root.tappable
            width: parent.width
            height: parent.height
            clipRadius: 16
            pressed: root.pressed
            anchor: root
            active: root.tappable && (root.down || root.visualFocus || root.hovered)
            color: root.Material.rippleColor
        }
    }

    contentItem: RowLayout {
        spacing: 0
        Pulse {
            objectName: "bannerPulse"
            active: root.pulse
            color: root.color
            spread: 4
            Layout.alignment: Qt.AlignVCenter
            MaterialIcon {
                name: root.icon.name
                size: 22
                width: 22
                height: 22
                color: root.color
            }
        }
        Item { implicitWidth: 10 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "bannerTitle"
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: root.subtitle.length > 0 ? 800 : 600
                color: Theme.scheme.onSurface
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Label {
                visible: root.subtitle.length > 0
                Layout.fillWidth: true
                text: root.subtitle
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.scheme.onSurfaceVariant
                wrapMode: root.subtitleLines > 1 ? Text.Wrap : Text.NoWrap
                maximumLineCount: root.subtitleLines
                elide: Text.ElideRight
            }
        }
        Loader {
            sourceComponent: root.trailing
            active: root.trailing !== null
            visible: active
            Layout.alignment: Qt.AlignVCenter
        }
        MaterialIcon {
            objectName: "bannerChevron"
            visible: Widgets.bannerChevron(root.trailing !== null, root.tappable)
            name: "chevron_right_rounded"
            size: 22
            color: root.color
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
