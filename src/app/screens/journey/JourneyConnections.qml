import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// Below the rows: the next departures of the other lines at the exit.
ColumnLayout {
    id: root
    property var model
    spacing: 0

    SectionHeader {
        objectName: "connectionsHeader"
        Layout.fillWidth: true
        title: root.model.connectionsTitle
    }
    ProgressBar {
        objectName: "connectionsLoading"
        visible: root.model.connectionsLoading
        // Its bar runs only where it can be seen.
        indeterminate: OnScreen.shown
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
    }
    Label {
        objectName: "noOtherLines"
        visible: !root.model.connectionsLoading && root.model.connections.count === 0
        Layout.leftMargin: 20
        Layout.bottomMargin: 12
        text: root.model.texts.noOtherLines
        color: Theme.scheme.onSurfaceVariant
    }
    Rectangle {
        visible: !root.model.connectionsLoading && root.model.connections.count > 0
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 16
        implicitHeight: rows.implicitHeight
        radius: Theme.components.cardRadius
        color: Theme.components.cardBackground
        border.color: Theme.components.cardBorder
        border.width: 1
        Column {
            id: rows
            width: parent.width
            Repeater {
                model: root.model.connections
                delegate: DepartureRow {
                    required property var modelData
                    objectName: "connection"
                    width: rows.width
                    group: modelData
                    diva: root.model.exitDiva
                    clock: AppScope.clock
                }
            }
        }
    }
}
