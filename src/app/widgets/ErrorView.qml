import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kolvane

// A failure in place of content: its message and a button to try again.
EmptyState {
    id: root
    property string message
    signal retry()

    icon: "cloud_off_rounded"
    title: Widgets.errorTitle
    subtitle: message
    action: Component {
        AbstractButton {
            id: button
            objectName: "retryButton"
            text: Widgets.retryLabel
            leftPadding: Theme.components.filledButtonPaddingH
            rightPadding: Theme.components.filledButtonPaddingH
            topPadding: Theme.components.filledButtonPaddingV
            bottomPadding: Theme.components.filledButtonPaddingV
            onClicked: root.retry()

            contentItem: Row {
                spacing: 8
                MaterialIcon {
                    name: "refresh_rounded"
                    size: 20
                    color: Theme.scheme.onSecondaryContainer
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: button.text
                    font.pixelSize: Theme.components.filledButtonLabelSize
                    font.weight: Theme.components.filledButtonLabelWeight
                    color: Theme.scheme.onSecondaryContainer
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            background: Rectangle {
                radius: Theme.components.buttonRadius
                color: Theme.scheme.secondaryContainer
                clip: true
                Highlight {
                    width: parent.width
                    height: parent.height
                    clipRadius: Theme.components.buttonRadius
                    pressed: button.pressed
                    anchor: button
                    active: button.down || button.visualFocus || button.hovered
                    color: button.Material.rippleColor
                }
            }
        }
    }
}
