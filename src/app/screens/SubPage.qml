import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// A page with the app bar: its title, and a back button when it was pushed.
Page {
    id: page
    default property alias content: body.data
    readonly property bool pushed: page.StackView.index > 0

    background: Rectangle { color: Theme.scheme.surface }
    header: ToolBar {
        Material.background: Theme.components.appBarBackground
        Material.foreground: Theme.components.appBarForeground
        Material.elevation: 0
        implicitHeight: 56
        RowLayout {
            anchors.fill: parent
            spacing: 0
            // Built only on pushed pages: a home tab never shows it.
            Loader {
                active: page.pushed
                visible: active
                sourceComponent: ToolButton {
                    objectName: "backButton"
                    Accessible.name: Language.english ? "Back" : "Zurück"
                    contentItem: MaterialIcon {
                        name: "arrow_back_rounded"
                        color: Theme.components.appBarForeground
                    }
                    onClicked: page.StackView.view.pop()
                }
            }
            Label {
                objectName: "pageTitle"
                Layout.fillWidth: true
                leftPadding: page.pushed ? 4 : 20
                text: page.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.components.appBarTitleSize
                font.weight: Theme.components.appBarTitleWeight
                font.letterSpacing: Theme.components.appBarTitleSpacing
                color: Theme.components.appBarForeground
            }
        }
    }
    Item {
        id: body
        anchors.fill: parent
    }
}
