import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// On the go: what can still be caught on foot around the user, optionally only what gets
// to a destination sooner. OnTheGoModel decides; this file lays out.
Page {
    id: screen
    objectName: "onTheGoPage"
    readonly property alias model: vm
    readonly property var texts: vm.texts
    readonly property var appWindow: ApplicationWindow.window
    title: texts.title

    OnTheGoModel {
        id: vm
        // Covered by another page: the feed stops.
        shown: screen.StackView.status === StackView.Active || screen.StackView.index < 0
    }

    background: Rectangle { color: Theme.scheme.surface }

    header: ToolBar {
        Material.background: Theme.components.appBarBackground
        Material.foreground: Theme.components.appBarForeground
        Material.elevation: 0
        implicitHeight: 56
        leftPadding: Theme.columnInset(width)
        rightPadding: Theme.columnInset(width)
        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: 12
            spacing: 8
            IconToolButton {
                objectName: "backButton"
                visible: screen.StackView.index > 0
                Accessible.name: Language.english ? "Back" : "Zurück"
                contentItem: MaterialIcon { name: "arrow_back_rounded"; color: Theme.components.appBarForeground }
                onClicked: screen.StackView.view.pop()
            }
            LiveDot { size: 7; color: "#0B7F52" }
            Label {
                objectName: "pageTitle"
                Layout.fillWidth: true
                text: screen.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.components.appBarTitleSize
                font.weight: Theme.components.appBarTitleWeight
                color: Theme.components.appBarForeground
            }
            FilterPill {
                objectName: "hurryPill"
                label: screen.texts.hurry
                selected: vm.fast
                leading: Component {
                    MaterialIcon {
                        name: "directions_run"
                        size: 16
                        color: vm.fast ? Theme.components.filterSelectedText : Theme.components.filterText
                    }
                }
                onTap: vm.toggleHurry()
            }
        }
    }

    Flickable {
        id: list
        objectName: "onTheGoList"
        anchors.fill: parent
        contentHeight: body.implicitHeight + 32
        boundsBehavior: Flickable.DragOverBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        ScrollBar.vertical: ListScrollBar {}

        PullToRefresh {
            flickable: list
            enabled: vm.shown
            busy: vm.feed ? vm.feed.loading : false
            onRefresh: vm.refresh()
        }

        ColumnLayout {
            id: body
            x: Theme.columnInset(list.width) + 16
            y: 12
            width: Theme.columnWidth(list.width) - 32
            spacing: 12

            GoalCard {
                Layout.fillWidth: true
                model: vm
                onSetHome: HomePlace.pickHome(screen)
            }

            InfoBanner {
                objectName: "locationBanner"
                Layout.fillWidth: true
                visible: vm.locationBanner.shown === true
                color: "#B45309"
                icon.name: "location_searching"
                title: vm.locationBanner.title || ""
                subtitle: vm.locationBanner.subtitle || ""
                trailing: Component {
                    TextButton {
                        objectName: "retryLocation"
                        flat: true
                        text: vm.locationBanner.retry || ""
                        onClicked: vm.retryLocation()
                    }
                }
            }

            // The column already keeps the cards' margin: the titles start just inside them.
            SectionHeader {
                objectName: "goSection"
                Layout.fillWidth: true
                leftPadding: 4
                rightPadding: 4
                title: vm.sectionTitle
                trailing: Component {
                    Item {
                        implicitWidth: vm.liveText !== "" ? live.implicitWidth : ring.implicitWidth
                        implicitHeight: 20
                        BusyIndicator { id: ring; visible: vm.spinner; running: OnScreen.shown; width: 20; height: 20 }
                        Label {
                            id: live
                            anchors.verticalCenter: parent.verticalCenter
                            visible: vm.liveText !== ""
                            text: vm.liveText
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Theme.scheme.onSurfaceVariant
                        }
                    }
                }
            }

            KolvaLoading {
                objectName: "goLoading"
                visible: vm.waiting
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                Layout.bottomMargin: 24
                label: screen.texts.loading
            }

            InfoBanner {
                objectName: "emptyBanner"
                Layout.fillWidth: true
                visible: vm.emptyBanner.shown === true
                color: vm.emptyBanner.color ? vm.emptyBanner.color : Theme.scheme.primary
                icon.name: vm.emptyBanner.icon || ""
                title: vm.emptyBanner.title || ""
                subtitle: vm.emptyBanner.subtitle || ""
            }

            Repeater {
                model: vm.options
                delegate: OptionCard {
                    required property var modelData
                    Layout.fillWidth: true
                    option: modelData
                    onOpen: screen.openOption(option)
                }
            }

            SectionHeader {
                objectName: "alsoNearbyHeader"
                Layout.fillWidth: true
                leftPadding: 4
                rightPadding: 4
                visible: vm.alsoNearby.count > 0
                title: screen.texts.alsoNearby
            }
            Repeater {
                model: vm.alsoNearby
                delegate: OptionCard {
                    required property var modelData
                    Layout.fillWidth: true
                    option: modelData
                    onOpen: screen.openOption(option)
                }
            }

            Label {
                objectName: "footnote"
                Layout.fillWidth: true
                Layout.topMargin: 8
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: vm.footnote
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }

    function openOption(option) {
        const options = {}
        if (option.real instanceof Date && !isNaN(option.real.getTime())) options.real = option.real
        if (option.destinationDiva !== undefined && option.destinationDiva !== null) options.destinationDiva = option.destinationDiva
        appWindow.openJourney(option.diva, option.line, option.planned, option.towards, options)
    }
}
