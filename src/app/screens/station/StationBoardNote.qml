import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// A line the board lists with a text in place of departures, such as the track all trains
// leave from at a terminus: the line's badge and the operator's text.
Rectangle {
    id: root
    required property var note

    radius: 16
    color: Widgets.tint(Theme.scheme.primary, Theme.components.bannerTintAlpha)
    implicitHeight: row.implicitHeight + 24

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 10
        MaterialIcon {
            name: "info_outline_rounded"
            size: 20
            color: Theme.scheme.primary
            Layout.alignment: Qt.AlignVCenter
        }
        LineBadge {
            objectName: "boardNoteBadge"
            line: root.note.line
            kind: root.note.kind
            size: 24
            Layout.alignment: Qt.AlignVCenter
        }
        Label {
            objectName: "boardNoteText"
            Layout.fillWidth: true
            text: root.note.text
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: 600
            color: Theme.scheme.onSurface
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
