import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The route tab's trips: the header with the live note, the cards and "Later".
ColumnLayout {
    id: root
    objectName: "routeResults"
    required property RouteScreenModel vm
    spacing: 12
    SectionHeader {
        Layout.fillWidth: true
        leftPadding: 4
        rightPadding: 4
        topPadding: 8
        bottomPadding: 0
        title: root.vm.resultsTitle
        trailing: root.vm.liveText !== "" ? liveTrailing : null
    }
    Repeater {
        model: root.vm.cards
        delegate: TripCard {
            required property int index
            required property var row
            objectName: "tripCard" + index
            Layout.fillWidth: true
            card: row.card
            trip: row.trip
            onOpen: ApplicationWindow.window.openTrip(row.trip)
        }
    }
    Loader {
        active: root.vm.loadingMore
        visible: active
        Layout.alignment: Qt.AlignHCenter
        sourceComponent: BusyIndicator { implicitWidth: 32; implicitHeight: 32; running: OnScreen.shown }
    }
    Button {
        id: laterButton
        objectName: "laterButton"
        visible: !root.vm.loadingMore
        Layout.alignment: Qt.AlignHCenter
        flat: true
        text: root.vm.texts.later
        contentItem: Row {
            spacing: 6
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "expand_more_rounded"; size: 20; color: Theme.scheme.primary }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: laterButton.text
                font.weight: 600
                color: Theme.scheme.primary
            }
        }
        background: Rectangle {
            implicitHeight: 44
            radius: 22
            color: laterButton.down ? Qt.rgba(Theme.scheme.primary.r, Theme.scheme.primary.g, Theme.scheme.primary.b, 0.08) : "transparent"
            border.color: Theme.scheme.primary
        }
        onClicked: root.vm.later()
    }

    Component {
        id: liveTrailing
        Row {
            spacing: 6
            LiveDot { anchors.verticalCenter: parent.verticalCenter; size: 6; color: Theme.soon }
            Label {
                objectName: "routeLiveText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.vm.liveText
                font.pixelSize: 12
                font.weight: 600
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }
}
