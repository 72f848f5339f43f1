import QtQuick
import QtQuick.Layouts
import Kolvane

// The thin line between two rows of a card.
Rectangle {
    Layout.fillWidth: true
    Layout.leftMargin: 16
    implicitHeight: 1
    color: Theme.components.divider
}
