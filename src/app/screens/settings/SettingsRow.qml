import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// One row of a settings card: leading icon (or component), bold title, optional muted
// subtitle and a trailing component.
ItemDelegate {
    id: row
    property string iconName
    property color iconColor: Theme.scheme.onSurfaceVariant
    property Component leading: null
    property string title
    property string subtitle
    property Component trailing: null
    property bool selectedRow: false

    Layout.fillWidth: true
    topPadding: 12
    bottomPadding: 12
    leftPadding: 16
    rightPadding: 12
    highlighted: selectedRow

    // The tint stays inside the card's border and, on the card's first and last row, follows
    // its rounded corners (the card's clip is square).
    background: Item {
        readonly property real corner: Theme.components.cardRadius - 1
        // The card the row lies in, and how far below its top.
        readonly property Item card: {
            let up = row.parent
            while (up && up.settingsCard !== true) up = up.parent
            return up
        }
        readonly property real topInCard: {
            let y = 0
            for (let up = row; up && up !== card; up = up.parent) y += up.y
            return y
        }
        readonly property bool atTop: !!card && topInCard < 1
        readonly property bool atFoot: !!card && topInCard + row.height > card.height - 1
        clip: true
        Rectangle {
            objectName: "settingsRowTint"
            x: 1
            width: parent.width - 2
            // Past the row's own edge where it meets another row: those corners are cut off square.
            y: parent.atTop ? 1 : -parent.corner
            height: parent.height - y + (parent.atFoot ? -1 : parent.corner)
            radius: parent.corner
            color: row.selectedRow ? Widgets.tint(Theme.scheme.primary, 0.10)
                                   : (row.pressed ? Widgets.tint(Theme.scheme.onSurface, 0.08) : "transparent")
        }
    }

    contentItem: RowLayout {
        spacing: 14
        opacity: row.enabled ? 1 : 0.5
        Item {
            implicitWidth: 40
            implicitHeight: 28
            Layout.alignment: Qt.AlignVCenter
            MaterialIcon {
                anchors.centerIn: parent
                visible: row.leading === null
                name: row.iconName
                size: 24
                color: row.iconColor
            }
            Loader {
                anchors.centerIn: parent
                active: row.leading !== null
                sourceComponent: row.leading
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: 700
                color: row.selectedRow ? Theme.scheme.primary : Theme.scheme.onSurface
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "rowSubtitle"
                visible: row.subtitle.length > 0
                Layout.fillWidth: true
                text: row.subtitle
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.scheme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
        Loader {
            active: row.trailing !== null
            visible: active
            sourceComponent: row.trailing
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
