import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// Home tab 2: the lines and the pinned lines.
SubPage {
    id: screen
    objectName: "linesScreen"
    title: Language.english ? "Lines" : "Linien"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        TextField {
            id: field
            objectName: "linesFilter"
            Layout.fillWidth: true
            placeholderText: Language.english ? "Line, e.g. U6" : "Linie, z. B. U6"
            inputMethodHints: Qt.ImhNoPredictiveText
            onAccepted: if (text.trim().length > 0) ApplicationWindow.window.openLine(text.trim())
        }
        Button {
            objectName: "linesOpen"
            enabled: field.text.trim().length > 0
            highlighted: true
            text: Language.english ? "Open line" : "Linie öffnen"
            onClicked: ApplicationWindow.window.openLine(field.text.trim())
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: Language.english ? "The line list is not part of this version yet."
                                   : "Die Linienliste ist in dieser Version noch nicht enthalten."
            color: Theme.scheme.onSurfaceVariant
        }
        Item { Layout.fillHeight: true }
    }
}
