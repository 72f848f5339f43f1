import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// Everything the user configures: widget stations, the live-activity switch, theme,
// language, the search history, privacy and the about dialog.
SubPage {
    id: page
    objectName: "settingsScreen"
    title: settings.texts.title

    SettingsModel { id: settings }

    Flickable {
        id: scroller
        objectName: "settingsScroller"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ListScrollBar {}

        ReadableColumn {
            id: column

            // Widgets.
            SectionHeader {
                Layout.fillWidth: true
                title: settings.texts.widgets
                trailing: Component {
                    TextButton {
                        objectName: "addPinButton"
                        flat: true
                        text: settings.texts.add
                        font.weight: 700
                        icon.source: ""
                        leftPadding: 8
                        contentItem: RowLayout {
                            spacing: 4
                            MaterialIcon { name: "add"; size: 20; color: Theme.scheme.primary }
                            Label {
                                text: settings.texts.add
                                font.pixelSize: 14
                                font.weight: 700
                                color: Theme.scheme.primary
                            }
                        }
                        onClicked: page.addPin()
                    }
                }
            }
            SettingsCard {
                objectName: "pinsCard"
                visible: settings.hasPins
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                ListView {
                    id: pinList
                    objectName: "pinList"
                    Layout.fillWidth: true
                    implicitHeight: contentHeight
                    interactive: false
                    model: settings.pins
                    delegate: pinRow
                }
            }
            InfoBanner {
                objectName: "pinsBanner"
                visible: !settings.hasPins
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                icon.name: "widgets"
                pulse: false
                title: settings.texts.pinsBanner
            }
            WidgetHowTo {
                compact: false
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 10
            }

            // On the go.
            SectionHeader { Layout.fillWidth: true; title: settings.texts.onTheGo }
            SettingsCard {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                SettingsRow {
                    objectName: "liveActivityRow"
                    iconName: "lock_clock"
                    iconColor: Theme.scheme.primary
                    title: settings.texts.liveActivity
                    subtitle: settings.texts.liveActivityText
                    trailing: Component {
                        ToggleSwitch {
                            objectName: "liveActivitySwitch"
                            checked: settings.liveActivity
                            onToggled: settings.setLiveActivity(checked)
                        }
                    }
                    onClicked: settings.setLiveActivity(!settings.liveActivity)
                }
            }

            // Appearance.
            SectionHeader { Layout.fillWidth: true; title: settings.texts.appearance }
            Rectangle {
                objectName: "themeSegments"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: 44
                radius: height / 2
                color: "transparent"
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 1
                    spacing: 0
                    Repeater {
                        // Keyed by mode: a new label (another language) keeps the buttons.
                        model: KeyedRows {
                            keyField: "mode"
                            source: [
                                { mode: "light", icon: "light_mode", label: settings.texts.light },
                                { mode: "dark", icon: "dark_mode", label: settings.texts.dark },
                                { mode: "system", icon: "brightness_auto", label: settings.texts.system }
                            ]
                        }
                        delegate: AbstractButton {
                            id: segment
                            required property var modelData
                            required property int index
                            readonly property bool chosen: settings.themeMode === modelData.mode
                            objectName: "theme_" + modelData.mode
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            onClicked: settings.setThemeMode(modelData.mode)
                            // The outer segments round their outer side only: a longer pill
                            // whose inner end is clipped off (one shape, so translucent fills stay even).
                            background: Item {
                                clip: true
                                Rectangle {
                                    x: segment.index === 2 ? -height : 0
                                    width: parent.width + (segment.index === 1 ? 0 : height)
                                    height: parent.height
                                    radius: segment.index === 1 ? 0 : height / 2
                                    color: segment.chosen ? Theme.components.segmentSelectedBackground
                                                          : Theme.components.segmentBackground
                                }
                                Rectangle {
                                    visible: segment.index > 0
                                    width: 1
                                    height: parent.height
                                    color: Theme.components.segmentBorder
                                }
                            }
                            contentItem: Item {
                                RowLayout {
                                    anchors.centerIn: parent
                                    spacing: 6
                                    MaterialIcon {
                                        name: segment.modelData.icon
                                        size: 18
                                        color: segment.chosen ? Theme.components.segmentSelectedForeground
                                                              : Theme.components.segmentForeground
                                    }
                                    Label {
                                        text: segment.modelData.label
                                        font.pixelSize: 14
                                        font.weight: segment.chosen ? 700 : 500
                                        color: segment.chosen ? Theme.components.segmentSelectedForeground
                                                              : Theme.components.segmentForeground
                                    }
                                }
                            }
                        }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: "transparent"
                    border.color: Theme.components.segmentBorder
                    border.width: 1
                }
            }

            // Language.
            SectionHeader { Layout.fillWidth: true; title: settings.texts.language }
            SettingsCard {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Repeater {
                    // Keyed by code: choosing a language keeps the rows, the tapped one included.
                    model: KeyedRows {
                        keyField: "code"
                        source: [
                            { code: "", label: settings.texts.device },
                            { code: "de", label: settings.texts.german },
                            { code: "en", label: settings.texts.english }
                        ]
                    }
                    delegate: ColumnLayout {
                        id: languageItem
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 0
                        CardDivider { visible: languageItem.index > 0 }
                        SettingsRow {
                            objectName: "language_" + (languageItem.modelData.code || "device")
                            selectedRow: settings.language === languageItem.modelData.code
                            title: languageItem.modelData.label
                            leading: languageItem.modelData.code === "" ? phoneIcon
                                   : languageItem.modelData.code === "de" ? austriaFlag : usaFlag
                            trailing: selectedRow ? checkMark : null
                            onClicked: settings.chooseLanguage(languageItem.modelData.code)
                        }
                    }
                }
            }

            // Data and legal.
            SectionHeader { Layout.fillWidth: true; title: settings.texts.data }
            SettingsCard {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                SettingsRow {
                    objectName: "clearHistoryRow"
                    enabled: settings.historyCount > 0
                    iconName: "history"
                    iconColor: settings.historyCount >= 1 ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
                    title: settings.texts.clearHistory
                    subtitle: settings.historyText
                    trailing: settings.historyCount > 0 ? deleteWord : null
                    onClicked: settings.clearHistory()
                }
                CardDivider {}
                SettingsRow {
                    objectName: "privacyRow"
                    iconName: "privacy_tip"
                    title: settings.texts.privacy
                    trailing: chevron
                    onClicked: ApplicationWindow.window.openPrivacy()
                }
                CardDivider {}
                SettingsRow {
                    objectName: "aboutRow"
                    iconName: "info_outline"
                    title: settings.texts.about
                    subtitle: settings.texts.aboutSubtitle
                    trailing: chevron
                    onClicked: page.showAbout()
                }
            }

            Label {
                objectName: "independenceNote"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 20
                text: settings.texts.note
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                lineHeight: 1.3
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }

    Component {
        id: pinRow
        Item {
            id: slot
            required property var modelData
            required property int index
            readonly property bool dragging: handleArea.drag.active
            width: ListView.view ? ListView.view.width : 0
            height: 64
            z: dragging ? 10 : 0
            objectName: "pinRow_" + modelData.key

            Rectangle {
                id: face
                width: slot.width
                height: slot.height
                color: slot.dragging ? Theme.scheme.surfaceContainerHigh : "transparent"
                Rectangle {
                    visible: slot.index > 0 && !slot.dragging
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 16
                    height: 1
                    color: Theme.components.divider
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    spacing: 6
                    Item {
                        objectName: "pinHandle"
                        implicitWidth: 40
                        Layout.fillHeight: true
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: "drag_indicator"
                            size: 22
                            color: Theme.scheme.onSurfaceVariant
                        }
                        MouseArea {
                            id: handleArea
                            anchors.fill: parent
                            cursorShape: Qt.SizeVerCursor
                            drag.target: face
                            drag.axis: Drag.YAxis
                            drag.threshold: 0
                            drag.minimumY: -slot.y
                            drag.maximumY: slot.ListView.view ? slot.ListView.view.height - slot.y - slot.height : 0
                            onReleased: {
                                const count = slot.ListView.view.count
                                const to = Math.max(0, Math.min(count - 1, Math.round((slot.y + face.y) / slot.height)))
                                const from = slot.index
                                face.y = 0
                                if (to !== from) settings.movePin(from, to)
                            }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Label {
                            Layout.fillWidth: true
                            text: slot.modelData.name
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            font.weight: 700
                            color: Theme.scheme.onSurface
                            elide: Text.ElideRight
                        }
                        Label {
                            visible: slot.modelData.allLines
                            text: settings.texts.allLines
                            font.pixelSize: 13
                            color: Theme.scheme.onSurfaceVariant
                        }
                        LineBadgeRow {
                            visible: !slot.modelData.allLines
                            Layout.fillWidth: true
                            lines: slot.modelData.lines
                            max: 8
                            size: 18
                        }
                    }
                    IconToolButton {
                        objectName: "removePin" + slot.index
                        HoverTip.text: settings.texts.removePin
                        HoverTip.hovered: hovered
                        Accessible.name: settings.texts.removePin
                        contentItem: MaterialIcon { name: "delete_outline"; size: 22; color: Theme.scheme.onSurfaceVariant }
                        onClicked: settings.removePin(slot.index)
                    }
                }
            }
        }
    }

    Component { id: phoneIcon; MaterialIcon { name: "smartphone"; size: 24; color: Theme.scheme.primary } }
    Component { id: austriaFlag; CountryFlag { size: 26; usa: false } }
    Component { id: usaFlag; CountryFlag { size: 26; usa: true } }
    Component { id: checkMark; MaterialIcon { objectName: "languageCheck"; name: "check"; size: 22; color: Theme.scheme.primary } }
    Component { id: chevron; MaterialIcon { name: "chevron_right"; size: 22; color: Theme.scheme.onSurfaceVariant } }
    Component {
        id: deleteWord
        Label {
            objectName: "clearHistoryDelete"
            text: settings.texts.delete
            font.pixelSize: 14
            font.weight: 800
            color: "#C62828"
        }
    }

    AboutDialog {
        id: about
        onPrivacyRequested: ApplicationWindow.window.openPrivacy()
        onLicensesRequested: ApplicationWindow.window.openLicenses()
    }

    // The window's message sits below the dialog's shade; while the dialog is open the
    // same message shows above it.
    SnackBar {
        parent: Overlay.overlay
        z: 1000
        visible: about.visible && SnackHost.shown
        anchors.left: parent ? parent.left : undefined
        anchors.right: parent ? parent.right : undefined
        anchors.bottom: parent ? parent.bottom : undefined
    }

    function showAbout() { about.open() }

    // The station picker for a widget station; the choice closes it and opens the pin sheet.
    function addPin() {
        ApplicationWindow.window.openStationSearch(function(searchPage, station) {
            searchPage.StackView.view.pop()
            ApplicationWindow.window.showPinSheet(station)
        }, settings.texts.searchTitle)
    }
}
