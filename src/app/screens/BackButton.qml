import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Kolvane

// The app bar's way back from a pushed page.
IconToolButton {
    required property T.Page page
    objectName: "backButton"
    Accessible.name: Language.english ? "Back" : "Zurück"
    contentItem: MaterialIcon {
        name: "arrow_back_rounded"
        color: Theme.components.appBarForeground
    }
    onClicked: page.StackView.view.pop()
}
