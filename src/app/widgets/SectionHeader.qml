import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// A list section's title in capitals, with an optional trailing component.
Control {
    id: root
    property string title
    property Component trailing: null

    leftPadding: 20
    topPadding: 22
    rightPadding: 12
    bottomPadding: 10

    contentItem: RowLayout {
        spacing: 0
        Label {
            objectName: "sectionTitle"
            Layout.fillWidth: true
            text: Widgets.headerTitle(root.title)
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: 800
            font.letterSpacing: 1.2
            color: Theme.scheme.onSurfaceVariant
            elide: Text.ElideRight
        }
        Loader {
            sourceComponent: root.trailing
            active: root.trailing !== null
            visible: active
        }
    }
}
