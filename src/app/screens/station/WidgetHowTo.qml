import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// The hint that phones have home-screen widgets; `compact` in the pin sheet.
Rectangle {
    id: box
    property bool compact: false
    objectName: "widgetHowTo"
    implicitHeight: content.implicitHeight + 28
    radius: 14
    color: Theme.scheme.surfaceContainerHigh

    WidgetHowToModel { id: texts }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12
        MaterialIcon {
            name: "lightbulb_outline"
            size: 20
            color: Theme.scheme.onSurfaceVariant
            Layout.alignment: Qt.AlignTop
        }
        Label {
            objectName: "widgetHowToText"
            Layout.fillWidth: true
            text: texts.body
            textFormat: Text.PlainText
            font.pixelSize: box.compact ? 13 : 14
            color: Theme.scheme.onSurfaceVariant
            wrapMode: Text.Wrap
            lineHeight: 1.3
        }
    }
}
