import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// The route tab's recent places: the header with "Clear history" and the rows.
ColumnLayout {
    id: root
    required property RouteScreenModel vm
    spacing: 0
    SectionHeader {
        Layout.fillWidth: true
        leftPadding: 4
        rightPadding: 0
        title: root.vm.texts.recent
        trailing: Component {
            TextButton {
                objectName: "routeClearHistory"
                flat: true
                text: root.vm.texts.clearHistory
                onClicked: root.vm.clearRecent()
            }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: recentColumn.implicitHeight
        radius: 16
        color: Theme.scheme.surfaceContainerLow
        clip: true
        Column {
            id: recentColumn
            width: parent.width
            Repeater {
                model: root.vm.recent
                delegate: Column {
                    id: recentRow
                    required property int index
                    required property string key
                    required property var modelData
                    objectName: "recentRow" + index
                    width: recentColumn.width
                    Rectangle { visible: recentRow.index > 0; width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
                    SwipeToRemove {
                        width: parent.width
                        onRemoved: root.vm.removeRecent(recentRow.index)
                        PlaceTile {
                            width: parent.width
                            place: recentRow.modelData
                            location: AppScope.location
                            trailing: Component {
                                CircleIconButton {
                                    objectName: "removeRecent"
                                    icon.name: "close_rounded"
                                    tooltip: root.vm.texts.removeRecent
                                    size: 32
                                    onTap: root.vm.removeRecent(recentRow.index)
                                }
                            }
                            onTap: root.vm.chooseRecent(recentRow.index)
                        }
                    }
                }
            }
        }
    }
}
