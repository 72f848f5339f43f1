import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// The next departure near the user that can still be caught on foot. `card` is the face
// the nearby tab computed (NextDepartureCard::Face); the taps go back to the tab.
Rectangle {
    id: root
    property var card: ({})
    signal follow()
    signal allDepartures()

    readonly property color lightBlue: "#DCE5FF"
    implicitHeight: column.implicitHeight + 36
    radius: 24
    color: "#2256FD"

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: parent.width - 36
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: root.card.title || ""
                font.pixelSize: 12
                font.weight: 700
                font.letterSpacing: 1
                color: root.lightBlue
                elide: Text.ElideRight
            }
            LiveDot { visible: !!root.card.live; size: 6; color: "white" }
            Label {
                visible: !!root.card.live
                text: root.card.liveText || ""
                font.pixelSize: 12
                font.weight: 700
                color: "white"
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            LineBadge {
                Layout.alignment: Qt.AlignTop
                line: root.card.line || ""
                kind: root.card.kind !== undefined ? root.card.kind : -1
                size: 32
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "cardTowards"
                    Layout.fillWidth: true
                    text: root.card.towards || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 22
                    font.weight: 800
                    font.letterSpacing: -0.3
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "white"
                }
                Label {
                    objectName: "cardInfo"
                    Layout.fillWidth: true
                    text: root.card.info || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: root.lightBlue
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: -4
                Label {
                    objectName: "cardBig"
                    Layout.alignment: Qt.AlignRight
                    text: root.card.big || ""
                    font.pixelSize: root.card.clock ? 28 : 44
                    font.weight: 800
                    color: "white"
                }
                Label {
                    visible: !root.card.clock
                    Layout.alignment: Qt.AlignRight
                    text: root.card.unit || ""
                    font.pixelSize: 13
                    font.weight: 600
                    color: root.lightBlue
                }
            }
        }

        Pulse {
            id: pulse
            objectName: "cardPulse"
            Layout.fillWidth: true
            implicitHeight: bar.implicitHeight
            color: "white"
            active: !!root.card.pulse
            radius: 14
            spread: 5
            period: 1600
            Rectangle {
                id: bar
                width: pulse.width
                implicitHeight: barRow.implicitHeight + 20
                radius: 14
                color: "#1B47D6"
                RowLayout {
                    id: barRow
                    x: 12
                    width: parent.width - 24
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    MaterialIcon { name: "directions_walk"; size: 20; color: "white" }
                    Label {
                        objectName: "cardLeave"
                        Layout.fillWidth: true
                        text: root.card.leaveText || ""
                        font.pixelSize: 14
                        font.weight: 800
                        elide: Text.ElideRight
                        color: "white"
                    }
                    Label {
                        objectName: "cardThen"
                        visible: text !== ""
                        text: root.card.thenText || ""
                        font.pixelSize: 13
                        color: root.lightBlue
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            CardButton {
                objectName: "followRide"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "gps_fixed"
                text: root.card.followText || ""
                fill: "white"
                ink: "#2256FD"
                onClicked: root.follow()
            }
            CardButton {
                objectName: "cardAllDepartures"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: root.card.allText || ""
                ink: "white"
                outline: "#8FA8FF"
                onClicked: root.allDepartures()
            }
        }
    }

    component CardButton: AbstractButton {
        id: button
        property string iconName
        property color fill: "transparent"
        property color ink: "white"
        property color outline: "transparent"
        implicitHeight: 44
        hoverEnabled: true
        Accessible.name: text
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 6
                MaterialIcon {
                    visible: button.iconName !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    name: button.iconName
                    size: 18
                    color: button.ink
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: button.text
                    font.pixelSize: 14
                    font.weight: 700
                    color: button.ink
                }
            }
        }
        background: Rectangle {
            radius: 12
            color: button.fill
            border.width: button.outline.a > 0 ? 1.5 : 0
            border.color: button.outline
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: button.ink
                opacity: button.pressed ? 0.14 : button.hovered ? 0.08 : 0
            }
        }
    }
}
