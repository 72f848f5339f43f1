import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// A short boxed hint that phones have home-screen widgets showing the favourites and the
// stations saved for widgets; `compact` gives the one-line form.
Rectangle {
    id: box
    property bool compact: false
    objectName: "widgetHowTo"
    implicitHeight: content.implicitHeight + 2 * padding
    readonly property int padding: compact ? 10 : 14
    radius: 14
    color: Theme.scheme.surfaceContainerLow
    border.color: Theme.scheme.outlineVariant
    border.width: 1

    WidgetHowToModel {
        id: texts
        compact: box.compact
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: box.padding
        spacing: 12
        MaterialIcon {
            name: "phone_iphone"
            size: box.compact ? 20 : 24
            color: Theme.scheme.primary
            Layout.alignment: Qt.AlignTop
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                visible: !box.compact
                Layout.fillWidth: true
                text: texts.title
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: 700
                color: Theme.scheme.onSurface
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "widgetHowToText"
                Layout.fillWidth: true
                text: texts.body
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.scheme.onSurfaceVariant
                wrapMode: Text.Wrap
                lineHeight: 1.3
            }
        }
    }
}
