import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// Where the shown direction runs from and to, with its route bar and the swap button.
Rectangle {
    id: root
    property string fromText
    property string towardsText
    property color lineColor
    property color textColor
    property int turns: 0
    property bool canSwap: false
    property var texts: ({})
    signal swap()

    readonly property color accent: Theme.dark ? Qt.tint(lineColor, Qt.rgba(1, 1, 1, 0.45))
                                               : Qt.tint(lineColor, Qt.rgba(0, 0, 0, 0.35))
    implicitHeight: row.implicitHeight + 28
    radius: 20
    color: Theme.components.cardBackground
    border.width: 1
    border.color: Theme.components.cardBorder

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        anchors.rightMargin: root.canSwap ? 10 : 16
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            Item {
                id: texts
                Layout.fillWidth: true
                implicitHeight: Math.max(fromColumn.implicitHeight, towardsColumn.implicitHeight)
                Column {
                    id: fromColumn
                    anchors.bottom: parent.bottom
                    width: Math.min(Math.max(fromLabel.implicitWidth, fromValue.implicitWidth), texts.width * 0.42)
                    Label {
                        id: fromLabel
                        text: root.texts.from || ""
                        font.pixelSize: 11
                        font.weight: 800
                        font.letterSpacing: 1
                        color: Theme.scheme.onSurfaceVariant
                    }
                    FadingText {
                        id: fromValue
                        objectName: "directionFrom"
                        width: parent.width
                        value: root.fromText
                        pixelSize: 14
                        weight: 600
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
                Column {
                    id: towardsColumn
                    anchors.bottom: parent.bottom
                    anchors.right: parent.right
                    width: Math.max(0, texts.width - fromColumn.width - 12)
                    Label {
                        anchors.right: parent.right
                        text: root.texts.towards || ""
                        font.pixelSize: 11
                        font.weight: 800
                        font.letterSpacing: 1
                        color: root.accent
                    }
                    FadingText {
                        objectName: "directionTowards"
                        width: parent.width
                        value: root.towardsText
                        pixelSize: 18
                        weight: 800
                        spacing: -0.2
                        alignRight: true
                        color: Theme.scheme.onSurface
                    }
                }
            }
            LineRouteBar {
                Layout.fillWidth: true
                color: root.lineColor
                textColor: root.textColor
            }
        }
        LineSwapButton {
            objectName: "swapButton"
            visible: root.canSwap
            color: root.lineColor
            accent: root.accent
            turns: root.turns
            tooltip: root.texts.swap || ""
            onClicked: root.swap()
        }
    }

    // The old and the new text cross-fade over 220 ms.
    component FadingText: Item {
        id: fading
        property string value
        property real pixelSize: 14
        property int weight: 600
        property real spacing: 0
        property bool alignRight: false
        property color color
        property string shown: value
        property string previous: ""
        implicitHeight: current.implicitHeight
        implicitWidth: current.implicitWidth
        onValueChanged: {
            previous = shown
            shown = value
            fade.restart()
        }
        Label {
            id: old
            width: parent.width
            text: fading.previous
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: fading.alignRight ? Text.AlignRight : Text.AlignLeft
            font.pixelSize: fading.pixelSize
            font.weight: fading.weight
            font.letterSpacing: fading.spacing
            color: fading.color
            opacity: 0
        }
        Label {
            id: current
            width: parent.width
            text: fading.shown
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: fading.alignRight ? Text.AlignRight : Text.AlignLeft
            font.pixelSize: fading.pixelSize
            font.weight: fading.weight
            font.letterSpacing: fading.spacing
            color: fading.color
        }
        ParallelAnimation {
            id: fade
            NumberAnimation { target: current; property: "opacity"; from: 0; to: 1; duration: 220 }
            NumberAnimation { target: old; property: "opacity"; from: 1; to: 0; duration: 220 }
        }
    }
}
