import QtQuick
import QtQuick.Templates as T
import Kolvane

// A page with the app bar: its title, and a back button when it was pushed. On the
// templates' page, with the style page's measures: the style's page and label would compile
// with the first frame only to set a background and a colour that this page sets itself.
T.Page {
    id: page
    default property alias content: body.data
    readonly property bool pushed: page.T.StackView.index > 0
    // A home tab's page is built before its loader is placed, so it hands its controls the
    // style's font itself until the style has loaded.
    font: Theme.frameFont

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
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
        implicitHeight: 56
        // The bar spans the window; its back button and title keep to the readable column.
        leftPadding: Theme.columnInset(width)
        rightPadding: Theme.columnInset(width)
        background: Rectangle { implicitHeight: 48; color: Theme.components.appBarBackground }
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
