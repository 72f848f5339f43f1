import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// Home tab 3 until the favourites screen takes its place: the shortcuts it will offer.
SubPage {
    id: screen
    objectName: "favoritesPlaceholder"
    title: Language.english ? "Favorites" : "Favoriten"
    property var home: null

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Button {
            objectName: "favoritesHome"
            Layout.fillWidth: true
            text: screen.home ? (Language.english ? "Home: " : "Zuhause: ") + screen.home.name
                              : (Language.english ? "Set home" : "Zuhause festlegen")
            onClicked: ApplicationWindow.window.pickHome(function(station) { screen.home = station })
        }
        Button {
            objectName: "favoritesOnTheGo"
            Layout.fillWidth: true
            text: Language.english ? "On the go" : "Unterwegs"
            onClicked: ApplicationWindow.window.openOnTheGo()
        }
        Item { Layout.fillHeight: true }
    }
}
