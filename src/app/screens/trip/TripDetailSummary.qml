import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The trip's summary card: leave and arrival, duration, from and to, transfers, pills.
Rectangle {
    id: root
    required property var summary
    implicitHeight: column.implicitHeight + 32
    radius: 20
    color: Theme.dark ? Theme.scheme.surfaceContainerLow : "white"
    border.width: Theme.dark ? 0 : 1
    border.color: Qt.rgba(0, 0, 0, 0.06)

    // A soft shadow under the light card.
    Rectangle {
        visible: !Theme.dark
        z: -1
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.leftMargin: 1
        anchors.rightMargin: 1
        anchors.bottomMargin: -3
        radius: parent.radius
        color: Qt.rgba(0, 0, 0, 0.07)
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "summaryTimes"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBaseline
                text: root.summary.times || ""
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.weight: 800
            }
            Label {
                objectName: "summaryDuration"
                Layout.alignment: Qt.AlignBaseline
                text: root.summary.duration || ""
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: 700
            }
        }
        Label {
            objectName: "summaryRoute"
            Layout.fillWidth: true
            text: root.summary.route || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.scheme.onSurfaceVariant
        }
        Flow {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 6
            Repeater {
                model: KeyedRows { source: root.summary.pills || [] }
                delegate: TripDetailPill {
                    required property string modelData
                    objectName: "summaryPill"
                    text: modelData
                }
            }
        }
    }
}
