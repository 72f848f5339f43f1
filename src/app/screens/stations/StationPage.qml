import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// A station's page: what it was opened with.
SubPage {
    id: page
    objectName: "stationPage"
    property var station
    title: station ? station.name : ""

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 8
        SectionHeader {
            Layout.fillWidth: true
            leftPadding: 0
            topPadding: 0
            title: Language.english ? "Lines" : "Linien"
        }
        Label {
            objectName: "stationLines"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: page.station ? page.station.lines.join(" · ") : ""
            font.pixelSize: Theme.components.titleMediumSize
        }
        Label {
            objectName: "stationId"
            text: (Language.english ? "Station id " : "Haltestellen-ID ") + (page.station ? page.station.diva : "")
            color: Theme.scheme.onSurfaceVariant
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: Language.english ? "Departures are not part of this version yet."
                                   : "Abfahrten sind in dieser Version noch nicht enthalten."
            color: Theme.scheme.onSurfaceVariant
        }
        Item { Layout.fillHeight: true }
    }
}
