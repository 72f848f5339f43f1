import QtQuick
import QtQuick.Templates as T
import Kolvane

// Before any search: home, work and on the go, favourite stations and recent places.
// Labels on the templates' type, each with its own colour: the style's label would compile
// with the first frame only to set one.
Column {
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
        flat: true
        icon.color: Theme.scheme.primary
        contentItem: Row {
            spacing: 8
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: parent.parent.iconName; size: 20; color: Theme.scheme.primary }
            T.Label {
                anchors.verticalCenter: parent.verticalCenter
                text: parent.parent.text
                // A button's content is laid out before it is placed in the button, so it
                // names its font in full rather than waiting to be handed one.
                font.family: Theme.textFamily
                font.pixelSize: Theme.components.labelLargeSize
                font.weight: 600
                color: Theme.scheme.onSurface
            }
        }
        background: Rectangle { radius: 14; color: "transparent"; border.color: Theme.scheme.outlineVariant; implicitHeight: 48 }
    }

    Row {
        width: parent.width
        spacing: 8
        QuickButton {
            width: (parent.width - parent.spacing) / 2
            objectName: root.vm.hasHome ? "goHome" : "setHome"
            iconName: root.vm.hasHome ? "home_rounded" : "add_home_rounded"
            text: root.vm.hasHome ? root.vm.texts.goHome : root.vm.texts.setHome
            onClicked: {
                if (root.vm.hasHome) HomePlace.goHome(root)
                else HomePlace.pickHome(root)
            }
        }
        QuickButton {
            width: (parent.width - parent.spacing) / 2
            objectName: root.vm.hasWork ? "goToWork" : "onTheGo"
            iconName: root.vm.hasWork ? "work_rounded" : "directions_walk_rounded"
            text: root.vm.hasWork ? root.vm.texts.goToWork : root.vm.texts.onTheGo
            onClicked: {
                if (root.vm.hasWork) HomePlace.goToWork(root)
                else T.ApplicationWindow.window.openOnTheGo()
            }
        }
    }
    // The parts below are built only while they have something to show; a part's gap above
    // it is part of its own height.
    Loader {
        active: root.vm.hasWork
        visible: active
        width: parent.width
        sourceComponent: Item {
            implicitHeight: wide.implicitHeight + 8
            QuickButton {
                id: wide
                y: 8
                width: parent.width
                objectName: "onTheGoWide"
                iconName: "directions_walk_rounded"
                text: root.vm.texts.onTheGo
                onClicked: T.ApplicationWindow.window.openOnTheGo()
            }
        }
    }

    Item {
        visible: root.vm.quickEmpty
        width: parent.width
        height: whereTo.implicitHeight + 32
        EmptyState {
            id: whereTo
            objectName: "whereToEmpty"
            y: 32
            width: parent.width
            height: implicitHeight
            icon: "route_rounded"
            title: root.vm.texts.whereTo
            subtitle: root.vm.texts.whereToText
        }
    }

    Loader {
        active: root.vm.favoriteStations.length > 0
        visible: active
        width: parent.width
        sourceComponent: Column {
            spacing: 0
            SectionHeader {
                width: parent.width
                leftPadding: 4
                title: root.vm.texts.toFavorites
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: KeyedRows { source: root.vm.favoriteStations; keyField: "diva" }
                    delegate: PlainButton {
                        required property var modelData
                        required property int index
                        objectName: "favoriteChip" + index
                        flat: true
                        contentItem: Row {
                            spacing: 6
                            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "star_rounded"; size: 18; color: "#F59E0B" }
                            T.Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.name
                                textFormat: Text.PlainText
                                font.family: Theme.textFamily
                                font.pixelSize: Theme.components.labelLargeSize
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
        width: parent.width
        Component.onCompleted: setSource("RouteRecent.qml", { vm: root.vm })
    }
}
