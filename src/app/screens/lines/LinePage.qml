import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// A line's page: what it was opened with.
SubPage {
    id: page
    objectName: "linePage"
    property string line
    property string towards
    property int highlightDiva: 0
    property int direction: 0
    title: (Language.english ? "Line " : "Linie ") + line

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 8
        Label {
            objectName: "lineTowards"
            visible: page.towards.length > 0
            textFormat: Text.PlainText
            text: (Language.english ? "Towards " : "Richtung ") + page.towards
            font.pixelSize: Theme.components.titleMediumSize
        }
        Label {
            visible: page.highlightDiva !== 0
            text: (Language.english ? "Marked station id " : "Markierte Haltestellen-ID ") + page.highlightDiva
            color: Theme.scheme.onSurfaceVariant
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: Language.english ? "The line's route is not part of this version yet."
                                   : "Der Streckenverlauf ist in dieser Version noch nicht enthalten."
            color: Theme.scheme.onSurfaceVariant
        }
        Item { Layout.fillHeight: true }
    }
}
