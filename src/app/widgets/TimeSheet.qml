import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The day and time sheet. Opened by pickDateTime / pickTripTime, which read `model`.
BottomSheet {
    id: sheet
    objectName: "timeSheet"
    readonly property alias model: sheetModel

    TimeSheetModel { id: sheetModel }
    onClosed: sheetModel.cancel()

    Column {
        width: parent.width
        leftPadding: 16
        rightPadding: 16
        bottomPadding: 16
        readonly property real inner: width - 32

        Segmented {
            objectName: "sideSwitch"
            visible: sheetModel.hasSwitch
            width: parent.inner
            options: sheetModel.segments
            selected: sheetModel.arrival ? 1 : 0
            onChoose: function(i) { sheetModel.selectSegment(i) }
        }
        Item { visible: sheetModel.hasSwitch; width: 1; height: 16 }
        Label {
            objectName: "headLine"
            width: parent.inner
            text: sheetModel.headLine
            textFormat: Text.PlainText
            font.pixelSize: 32
            font.weight: 800
            font.letterSpacing: -0.5
            color: Theme.scheme.onSurface
            elide: Text.ElideRight
        }
        Label {
            objectName: "subLine"
            text: sheetModel.subLine
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: 600
            color: Theme.scheme.onSurfaceVariant
        }
        Item { width: 1; height: 14 }
        Flow {
            width: parent.inner
            spacing: 8
            Repeater {
                model: sheetModel.chips
                FilterPill {
                    required property var modelData
                    required property int index
                    objectName: "chip" + index
                    label: modelData.label
                    selected: modelData.selected
                    onTap: sheetModel.chooseChip(index)
                }
            }
        }
        Item { width: 1; height: 14 }
        Flickable {
            width: parent.inner
            height: 56
            contentWidth: dayRow.implicitWidth
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Row {
                id: dayRow
                spacing: 8
                Repeater {
                    model: sheetModel.days
                    DayButton {
                        required property var modelData
                        required property int index
                        objectName: "day" + index
                        label: modelData.label
                        date: modelData.date
                        selected: modelData.selected
                        onTap: sheetModel.chooseDay(index)
                    }
                }
                AbstractButton {
                    id: otherDate
                    objectName: "otherDate"
                    width: 56
                    height: 56
                    onClicked: calendar.openOn(sheetModel.pickerYear, sheetModel.pickerMonth)
                    HoverTip.text: sheetModel.otherDateLabel
                    HoverTip.hovered: hovered
                    Accessible.name: sheetModel.otherDateLabel
                    background: Rectangle {
                        radius: 16
                        color: "transparent"
                        border.color: Theme.scheme.outlineVariant
                        border.width: 1
                    }
                    contentItem: MaterialIcon { name: "calendar_month_rounded"; size: 22; color: Theme.scheme.onSurface }
                }
            }
        }
        Item { width: 1; height: 14 }
        Rectangle {
            width: parent.inner
            height: 180
            radius: 18
            color: Theme.scheme.surfaceContainerLow
            // Recreated whenever a quick choice sets the time.
            Repeater {
                model: [sheetModel.wheelGeneration]
                Row {
                    anchors.centerIn: parent
                    spacing: 24
                    property bool ready: false
                    Component.onCompleted: ready = true
                    Tumbler {
                        id: hours
                        objectName: "hourWheel"
                        model: 24
                        wrap: true
                        visibleItemCount: 5
                        height: 170
                        currentIndex: sheetModel.hour
                        delegate: WheelDigit { value: modelData; current: Tumbler.displacement }
                        onCurrentIndexChanged: if (parent.ready) sheetModel.setWheel(currentIndex, minutes.currentIndex)
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: ":"
                        font.pixelSize: 22
                        font.weight: 700
                        color: Theme.scheme.onSurface
                    }
                    Tumbler {
                        id: minutes
                        objectName: "minuteWheel"
                        model: 60
                        wrap: true
                        visibleItemCount: 5
                        height: 170
                        currentIndex: sheetModel.minute
                        delegate: WheelDigit { value: modelData; current: Tumbler.displacement }
                        onCurrentIndexChanged: if (parent.ready) sheetModel.setWheel(hours.currentIndex, currentIndex)
                    }
                }
            }
        }
        Item { width: 1; height: 16 }
        Button {
            objectName: "confirmButton"
            width: parent.inner
            height: 54
            topInset: 0
            bottomInset: 0
            text: sheetModel.confirmLabel
            onClicked: sheetModel.confirm()
            background: Rectangle { radius: 16; color: Theme.scheme.primary }
            contentItem: Text {
                text: parent.text
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.weight: 800
                color: Theme.scheme.onPrimary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }
        Item { width: 1; height: 4 }
        TextButton {
            objectName: "cancelButton"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            font.capitalization: Font.MixedCase
            text: sheetModel.cancelLabel
            onClicked: sheetModel.cancel()
        }
    }

    // The calendar for any other date, from yesterday to 60 days ahead.
    Popup {
        id: calendar
        objectName: "calendar"
        parent: Overlay.overlay
        modal: true
        anchors.centerIn: parent
        width: 320
        padding: 16
        property int year: 2000
        property int month: 1
        function openOn(y, m) {
            year = y
            month = m
            open()
        }
        background: Rectangle { radius: 28; color: Theme.components.dialogBackground }
        contentItem: ColumnLayout {
            spacing: 8
            Label {
                text: sheetModel.pickerHelp
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: Theme.scheme.onSurfaceVariant
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: sheetModel.monthTitle(calendar.year, calendar.month)
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                    font.weight: 800
                    color: Theme.scheme.onSurface
                }
                IconToolButton {
                    icon.source: ""
                    text: "‹"
                    enabled: sheetModel.monthSelectable(calendar.month === 1 ? calendar.year - 1 : calendar.year,
                                                        calendar.month === 1 ? 12 : calendar.month - 1)
                    onClicked: { if (calendar.month === 1) { calendar.month = 12; calendar.year-- } else calendar.month-- }
                }
                IconToolButton {
                    text: "›"
                    enabled: sheetModel.monthSelectable(calendar.month === 12 ? calendar.year + 1 : calendar.year,
                                                        calendar.month === 12 ? 1 : calendar.month + 1)
                    onClicked: { if (calendar.month === 12) { calendar.month = 1; calendar.year++ } else calendar.month++ }
                }
            }
            DayOfWeekRow {
                Layout.fillWidth: true
                locale: Qt.locale(sheetModel.localeName)
            }
            MonthGrid {
                id: grid
                Layout.fillWidth: true
                year: calendar.year
                month: calendar.month - 1
                locale: Qt.locale(sheetModel.localeName)
                delegate: Label {
                    required property var model
                    readonly property bool allowed: model.month === grid.month
                                                    && sheetModel.selectable(model.year, model.month + 1, model.day)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: model.day
                    opacity: allowed ? 1 : 0.3
                    font.weight: allowed ? 700 : 400
                    color: Theme.scheme.onSurface
                    TapHandler {
                        enabled: parent.allowed
                        onTapped: {
                            sheetModel.pickDay(parent.model.year, parent.model.month + 1, parent.model.day)
                            calendar.close()
                        }
                    }
                }
            }
        }
    }

    component WheelDigit: Label {
        property int value
        property real current
        text: value < 10 ? "0" + value : "" + value
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 22
        font.weight: 700
        color: Theme.scheme.onSurface
        opacity: 1.0 - Math.abs(current) / 3
    }

    component Segmented: Rectangle {
        id: track
        property var options: []
        property int selected: 0
        signal choose(int index)
        height: 52
        radius: 14
        color: Theme.scheme.surfaceContainerHigh
        Row {
            x: 4
            y: 4
            Repeater {
                model: KeyedRows { source: track.options }
                AbstractButton {
                    id: segment
                    required property string modelData
                    required property int index
                    objectName: "segment" + index
                    width: (track.width - 8) / Math.max(1, track.options.length)
                    height: 44
                    checkable: false
                    Accessible.checkable: true
                    Accessible.checked: index === track.selected
                    onClicked: track.choose(index)
                    background: Rectangle {
                        radius: 11
                        color: segment.index === track.selected ? Theme.scheme.surface : "transparent"
                        border.width: segment.index === track.selected ? 1 : 0
                        border.color: "#1F0E1430"
                        Behavior on color { ColorAnimation { duration: 180 } }
                        Highlight {
                            anchors.fill: parent
                            clipRadius: 11
                            pressed: segment.pressed
                            anchor: segment
                            active: segment.pressed
                            color: segment.Material.rippleColor
                        }
                    }
                    contentItem: Text {
                        text: segment.modelData
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 15
                        font.weight: segment.index === track.selected ? 800 : 700
                        color: segment.index === track.selected ? Theme.scheme.onSurface : Theme.scheme.onSurfaceVariant
                    }
                }
            }
        }
    }

    component DayButton: AbstractButton {
        id: day
        property string label
        property string date
        property bool selected: false
        signal tap()
        onClicked: tap()
        implicitWidth: Math.max(78, column.implicitWidth + 20)
        implicitHeight: 56
        Accessible.role: Accessible.Button
        Accessible.checkable: true
        Accessible.checked: selected
        readonly property color textColor: selected ? (Theme.dark ? "#0E1430" : "white") : Theme.scheme.onSurface
        background: Rectangle {
            radius: 16
            color: day.selected ? Theme.scheme.onSurface : Theme.scheme.surface
            border.width: day.selected ? 0 : 1
            border.color: Theme.scheme.outlineVariant
            Behavior on color { ColorAnimation { duration: 200 } }
            Highlight {
                anchors.fill: parent
                clipRadius: 16
                pressed: day.pressed
                anchor: day
                active: day.pressed
                color: day.Material.rippleColor
            }
        }
        contentItem: Item {
            Column {
                id: column
                anchors.centerIn: parent
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: day.label
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: 700
                    color: day.textColor
                    opacity: 0.8
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: day.date
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.weight: 800
                    color: day.textColor
                }
            }
        }
    }
}
