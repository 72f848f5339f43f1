import QtQuick
import Kolvane

// "Find connections", once both places are set.
FilledButton {
    required property RouteScreenModel vm
    objectName: "findButton"
    iconName: "search_rounded"
    text: vm.texts.find
    onClicked: vm.search()
}
