import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// A ride's page: what it was opened with.
SubPage {
    id: page
    objectName: "ridePage"
    property int boardDiva: 0
    property string line
    property var planned
    property string towards
    // real, destinationDiva, then, fallback: handed on unchanged.
    property var options: ({})
    title: line + (towards.length > 0 ? " → " + towards : "")

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 8
        Label {
            objectName: "ridePlanned"
            text: (Language.english ? "Planned " : "Geplant ")
                  + (page.planned ? Qt.formatDateTime(page.planned, "HH:mm") : "–")
            font.pixelSize: Theme.components.titleMediumSize
        }
        Label {
            visible: !!page.options.real
            text: (Language.english ? "Expected " : "Erwartet ")
                  + (page.options.real ? Qt.formatDateTime(page.options.real, "HH:mm") : "")
        }
        Label {
            text: (Language.english ? "Boarding station id " : "Einstiegs-Haltestellen-ID ") + page.boardDiva
            color: Theme.scheme.onSurfaceVariant
        }
        Label {
            visible: !!page.options.destinationDiva
            text: (Language.english ? "Exit station id " : "Ausstiegs-Haltestellen-ID ") + (page.options.destinationDiva || "")
            color: Theme.scheme.onSurfaceVariant
        }
        Label {
            visible: !!page.options.then
            textFormat: Text.PlainText
            text: page.options.then || ""
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: Language.english ? "Following a ride is not part of this version yet."
                                   : "Fahrtverfolgung ist in dieser Version noch nicht enthalten."
            color: Theme.scheme.onSurfaceVariant
        }
        Item { Layout.fillHeight: true }
    }
}
