import QtQuick
import QtQuick.Controls
import Kolvane

// "Find connections", once both places are set.
Button {
    id: findButton
    required property RouteScreenModel vm
    objectName: "findButton"
    highlighted: true
    text: vm.texts.find
    contentItem: Row {
        spacing: 8
        anchors.centerIn: parent
        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "search_rounded"; size: 20; color: Theme.scheme.onPrimary }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: findButton.text
            font.weight: 700
            color: Theme.scheme.onPrimary
        }
    }
    onClicked: vm.search()
}
