import QtQuick
import QtQuick.Controls
import Kolvane

// The app bar's way back from a pushed page.
ToolButton {
    required property Page page
    objectName: "backButton"
    Accessible.name: Language.english ? "Back" : "Zurück"
    contentItem: MaterialIcon {
        name: "arrow_back_rounded"
        color: Theme.components.appBarForeground
    }
    onClicked: page.StackView.view.pop()
}
