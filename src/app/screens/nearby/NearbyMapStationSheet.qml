import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// A station's sheet on the nearby map: its name, its lines, the next departures the map
// already has, and the way to the station's board. It closes before any page opens.
BottomSheet {
    id: sheet
    objectName: "nearbyMapSheet"
    property var content: ({})
    property NearbyMapModel model: null

    // Rows and badges open pages through the navigator; this sheet would cover them.
    Connections {
        target: Navigator
        enabled: sheet.opened
        function onOpening() { sheet.close() }
    }

    ColumnLayout {
        width: parent.width
        spacing: 12
        Label {
            objectName: "sheetStationName"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: sheet.content.name || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 22
            font.weight: 600
            color: Theme.scheme.onSurface
        }
        LineBadgeRow {
            objectName: "sheetLines"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            lines: sheet.content.lines || []
            max: 14
            size: 20
        }
        Column {
            objectName: "sheetDepartures"
            visible: (sheet.content.groups || []).length > 0
            Layout.fillWidth: true
            Repeater {
                model: sheet.content.groups || []
                DepartureRow {
                    required property var modelData
                    required property int index
                    objectName: "sheetRow" + index
                    width: parent.width
                    group: modelData.group
                    diva: sheet.content.diva
                    clock: AppScope.clock
                }
            }
        }
        // Filled and rounded like the application's other filled buttons.
        AbstractButton {
            id: allDepartures
            objectName: "sheetAllDepartures"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            text: sheet.model ? sheet.model.allDeparturesText : ""
            hoverEnabled: true
            Accessible.name: text
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            topPadding: 12
            bottomPadding: 12
            contentItem: Item {
                implicitWidth: allRow.implicitWidth
                implicitHeight: allRow.implicitHeight
                Row {
                    id: allRow
                    anchors.centerIn: parent
                    spacing: 8
                    MaterialIcon {
                        name: "schedule_rounded"
                        size: 18
                        color: Theme.scheme.onPrimary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: allDepartures.text
                        textFormat: Text.PlainText
                        color: Theme.scheme.onPrimary
                        font.pixelSize: 15
                        font.weight: 700
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            background: Rectangle {
                objectName: "sheetAllDeparturesBackground"
                radius: Theme.components.buttonRadius
                color: Theme.scheme.primary
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: Theme.scheme.onPrimary
                    opacity: allDepartures.pressed ? 0.12 : allDepartures.hovered ? 0.08 : 0
                }
            }
            onClicked: {
                const station = sheet.content.station
                sheet.close()
                if (sheet.model && station) sheet.model.openStation(station)
            }
        }
    }
}
