import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Templates as T
import Kolvane

// A page with the app bar: its title, and a back button when it was pushed. On the
// templates' page, with the style page's measures: the style's page and label would compile
// with the first frame only to set a background and a colour that this page sets itself.
T.Page {
    id: page
    default property alias content: body.data
    readonly property bool pushed: page.StackView.index > 0

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))

    background: Rectangle { color: Theme.scheme.surface }
    // The style's tool bar without its elevation layer, which this bar never shows: the
    // layer's shadow effect would otherwise compile with the first page.
    header: T.ToolBar {
        id: bar
        Material.background: Theme.components.appBarBackground
        Material.foreground: Theme.components.appBarForeground
        Material.elevation: 0
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
        implicitHeight: 56
        background: Rectangle { implicitHeight: 48; color: bar.Material.toolBarColor }
        // Built only on pushed pages, and compiled with the first: a home tab never shows it.
        Loader {
            id: back
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            active: page.pushed
            visible: active
            Component.onCompleted: setSource("BackButton.qml", { page: page })
        }
        T.Label {
            objectName: "pageTitle"
            anchors.left: back.right
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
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
    Item {
        id: body
        anchors.fill: parent
    }
}
