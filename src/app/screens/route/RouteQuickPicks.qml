import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Kolvane

// Before any search: home, work and on the go, favourite stations and recent places.
ColumnLayout {
    id: root
    property RouteScreenModel vm
    spacing: 0

    // The style's button measures, with this tab's own content and frame: the style's button
    // would bring its elevation effect, which these flat buttons never show.
    component PlainButton: T.Button {
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
        topInset: 6
        bottomInset: 6
        padding: 12
        horizontalPadding: padding - 4
        spacing: 6
    }

    component QuickButton: PlainButton {
        property string iconName
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        flat: true
        icon.color: Theme.scheme.primary
        contentItem: Row {
            spacing: 8
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: parent.parent.iconName; size: 20; color: Theme.scheme.primary }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: parent.parent.text
                font.weight: 600
                color: Theme.scheme.onSurface
            }
        }
        background: Rectangle { radius: 14; color: "transparent"; border.color: Theme.scheme.outlineVariant; implicitHeight: 48 }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        QuickButton {
            objectName: root.vm.hasHome ? "goHome" : "setHome"
            iconName: root.vm.hasHome ? "home_rounded" : "add_home_rounded"
            text: root.vm.hasHome ? root.vm.texts.goHome : root.vm.texts.setHome
            onClicked: {
                if (root.vm.hasHome) HomePlace.goHome(root)
                else HomePlace.pickHome(root)
            }
        }
        QuickButton {
            objectName: root.vm.hasWork ? "goToWork" : "onTheGo"
            iconName: root.vm.hasWork ? "work_rounded" : "directions_walk_rounded"
            text: root.vm.hasWork ? root.vm.texts.goToWork : root.vm.texts.onTheGo
            onClicked: {
                if (root.vm.hasWork) HomePlace.goToWork(root)
                else ApplicationWindow.window.openOnTheGo()
            }
        }
    }
    // The parts below are built only while they have something to show.
    Loader {
        active: root.vm.hasWork
        visible: active
        Layout.fillWidth: true
        Layout.topMargin: 8
        sourceComponent: QuickButton {
            objectName: "onTheGoWide"
            iconName: "directions_walk_rounded"
            text: root.vm.texts.onTheGo
            onClicked: ApplicationWindow.window.openOnTheGo()
        }
    }

    EmptyState {
        objectName: "whereToEmpty"
        visible: root.vm.quickEmpty
        Layout.fillWidth: true
        Layout.topMargin: 32
        icon: "route_rounded"
        title: root.vm.texts.whereTo
        subtitle: root.vm.texts.whereToText
    }

    Loader {
        active: root.vm.favoriteStations.length > 0
        visible: active
        Layout.fillWidth: true
        sourceComponent: ColumnLayout {
            spacing: 0
            SectionHeader {
                Layout.fillWidth: true
                leftPadding: 4
                title: root.vm.texts.toFavorites
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: root.vm.favoriteStations
                    delegate: PlainButton {
                        required property var modelData
                        required property int index
                        objectName: "favoriteChip" + index
                        flat: true
                        contentItem: Row {
                            spacing: 6
                            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "star_rounded"; size: 18; color: "#F59E0B" }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.name
                                textFormat: Text.PlainText
                                font.weight: 600
                                color: Theme.scheme.onSurface
                            }
                        }
                        background: Rectangle { radius: 12; color: Theme.scheme.surfaceContainerHigh; implicitHeight: 36 }
                        onClicked: root.vm.chooseFavorite(index)
                    }
                }
            }
        }
    }

    // The recent places compile with the first of them, not with the frame.
    Loader {
        active: root.vm.recent.count > 0
        visible: active
        Layout.fillWidth: true
        Component.onCompleted: setSource("RouteRecent.qml", { vm: root.vm })
    }
}
