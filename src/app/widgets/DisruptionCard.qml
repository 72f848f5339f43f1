import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// One operator notice, full or compact; a tap opens or closes a card that leaves text out.
Item {
    id: root
    property var disruption
    property bool compact: false
    property bool highlighted: false
    property bool initiallyExpanded: false
    readonly property alias model: card

    DisruptionCardModel {
        id: card
        initiallyExpanded: root.initiallyExpanded
        disruption: root.disruption
        textCut: root.compact ? compactHeading.truncated || compactBody.truncated : fullDescription.truncated
    }

    implicitWidth: 380
    implicitHeight: compact ? compactForm.implicitHeight : fullForm.implicitHeight

    // ---- full form
    Rectangle {
        id: fullForm
        visible: !root.compact
        width: parent.width
        implicitHeight: fullColumn.implicitHeight + 4 + 12 + 14
        height: implicitHeight
        radius: 20
        color: Theme.components.cardBackground
        border.color: root.highlighted ? Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.7) : Theme.scheme.outlineVariant
        border.width: root.highlighted ? 1.5 : 1
        clip: true

        MouseArea {
            id: fullArea
            anchors.fill: parent
            enabled: card.expandable
            onClicked: card.toggle()
            Highlight {
                anchors.fill: parent
                clipRadius: 20
                pressed: fullArea.pressed
                anchor: fullArea
                active: fullArea.pressed
                color: root.Material.rippleColor
            }
        }
        // The accent stripe: the top 4 px of a card-shaped box, so it follows the corners.
        Item {
            width: parent.width
            height: 4
            clip: true
            Rectangle {
                width: parent.width
                height: 40
                radius: 20
                color: card.accent
            }
        }

        ColumnLayout {
            id: fullColumn
            x: 16
            y: 4 + 12
            width: parent.width - 32
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                Repeater {
                    model: KeyedRows { source: card.badgeLines }
                    LineBadge {
                        required property string modelData
                        Layout.rightMargin: 4
                        line: modelData
                        size: 26
                        MouseArea {
                            anchors.fill: parent
                            onClicked: card.openLine(parent.line)
                        }
                    }
                }
                Label {
                    visible: card.moreLines !== ""
                    text: card.moreLines
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.scheme.onSurfaceVariant
                }
                MaterialIcon {
                    visible: card.badgeLines.length === 0
                    name: card.icon
                    size: 18
                    color: card.accent
                }
                Item { Layout.preferredWidth: 6 }
                Label {
                    objectName: "category"
                    Layout.preferredWidth: implicitWidth
                    Layout.minimumWidth: 0
                    text: card.category
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: 800
                    font.letterSpacing: 0.4
                    color: card.accent
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                MaterialIcon {
                    visible: root.highlighted
                    Layout.leftMargin: 4
                    name: "star_rounded"
                    size: 16
                    color: card.accent
                }
                Item { Layout.fillWidth: true }
                Label {
                    objectName: "timeText"
                    visible: card.time !== ""
                    text: card.time
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.scheme.onSurfaceVariant
                }
            }
            Label {
                Layout.topMargin: 10
                Layout.fillWidth: true
                text: root.disruption ? root.disruption.title : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 17
                font.weight: 800
                lineHeight: 1.25
                color: Theme.scheme.onSurface
            }
            Label {
                id: fullDescription
                objectName: "description"
                visible: card.hasDescription
                Layout.topMargin: 4
                Layout.fillWidth: true
                text: root.disruption ? root.disruption.description : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                lineHeight: 1.45
                color: Theme.scheme.onSurfaceVariant
                maximumLineCount: card.expanded ? 10000 : 3
                elide: Text.ElideRight
            }
            Label {
                objectName: "showMore"
                visible: card.showMore
                Layout.topMargin: 4
                text: card.showMoreLabel
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: 700
                color: Theme.scheme.primary
            }
            Button {
                objectName: "lineButton"
                visible: card.lineButtonLabel !== ""
                Layout.topMargin: 12
                text: card.lineButtonLabel
                flat: false
                Material.elevation: 0
                leftPadding: 14
                rightPadding: 14
                topPadding: 8
                bottomPadding: 8
                topInset: 0
                bottomInset: 0
                font.weight: 700
                background: Rectangle {
                    radius: 11
                    color: Theme.dark ? Theme.scheme.secondaryContainer : "#EAF0FF"
                }
                contentItem: Text {
                    text: parent.text
                    textFormat: Text.PlainText
                    font: parent.font
                    color: Theme.dark ? Theme.scheme.onSecondaryContainer : "#1A44CC"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: card.openFirstLine()
            }
        }
    }

    // ---- compact form
    Rectangle {
        id: compactForm
        visible: root.compact
        width: parent.width
        implicitHeight: compactRow.implicitHeight + 24
        height: implicitHeight
        radius: 16
        color: card.compactTint
        Behavior on color { ColorAnimation { duration: 200 } }

        MouseArea {
            id: compactArea
            anchors.fill: parent
            enabled: card.expandable
            onClicked: card.toggle()
            Highlight {
                anchors.fill: parent
                clipRadius: 16
                pressed: compactArea.pressed
                anchor: compactArea
                active: compactArea.pressed
                color: root.Material.rippleColor
            }
        }
        RowLayout {
            id: compactRow
            x: 14
            y: 12
            width: parent.width - 24
            spacing: 0
            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                name: card.icon
                size: 20
                color: card.accent
            }
            Item { Layout.preferredWidth: 10 }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 0
                Label {
                    id: compactHeading
                    objectName: "compactHeading"
                    Layout.fillWidth: true
                    text: card.heading
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: 800
                    wrapMode: Text.Wrap
                    maximumLineCount: card.expanded ? 10000 : 1
                    elide: Text.ElideRight
                    color: Theme.scheme.onSurface
                }
                Label {
                    id: compactBody
                    objectName: "compactBody"
                    visible: card.body !== ""
                    Layout.topMargin: 2
                    Layout.fillWidth: true
                    text: card.body
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    lineHeight: 1.35
                    wrapMode: Text.Wrap
                    maximumLineCount: card.expanded ? 10000 : 2
                    elide: Text.ElideRight
                    color: Theme.scheme.onSurfaceVariant
                }
            }
            MaterialIcon {
                objectName: "expandIcon"
                visible: card.expandIcon
                Layout.alignment: Qt.AlignTop
                name: card.expanded ? "expand_less_rounded" : "expand_more_rounded"
                size: 20
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }
}
