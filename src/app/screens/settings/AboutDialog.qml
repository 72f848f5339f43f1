import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The about dialog: name, version and icon, the attribution text, the official data
// sources and the way to the privacy policy and the licences. Links keep it open.
Dialog {
    id: dialog
    objectName: "aboutDialog"
    signal privacyRequested()
    signal licensesRequested()

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 40 : 380, 520)
    height: Math.min(implicitHeight, parent ? parent.height - 60 : implicitHeight)
    padding: 0
    topPadding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }

    AboutModel { id: about }

    background: Rectangle {
        radius: 24
        color: Theme.components.dialogBackground
    }

    contentItem: Flickable {
        id: scroller
        implicitHeight: body.implicitHeight + 48
        contentHeight: body.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ListScrollBar {}

        ColumnLayout {
            id: body
            x: 24
            y: 24
            width: scroller.width - 48
            spacing: 0

            RowLayout {
                spacing: 16
                KolvaLogo { size: 56 }
                ColumnLayout {
                    spacing: 2
                    Label {
                        objectName: "aboutName"
                        text: about.name
                        font.pixelSize: 22
                        font.weight: 700
                        color: Theme.scheme.onSurface
                    }
                    Label {
                        objectName: "aboutVersion"
                        text: about.version
                        font.pixelSize: 14
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
            }
            Label {
                objectName: "aboutLegal"
                Layout.fillWidth: true
                Layout.topMargin: 18
                text: about.legalText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                lineHeight: 1.25
                color: Theme.scheme.onSurfaceVariant
            }
            Item { implicitHeight: 16 }
            Label {
                Layout.fillWidth: true
                text: about.texts.sourcesHeading
                font.pixelSize: 15
                font.weight: 700
                color: Theme.scheme.onSurface
            }
            Repeater {
                model: about.sources
                delegate: AbstractButton {
                    id: link
                    required property var modelData
                    required property int index
                    objectName: "aboutSource" + index
                    Layout.fillWidth: true
                    topPadding: 8
                    bottomPadding: 8
                    onClicked: LinkOpener.open(modelData.url)
                    background: Rectangle {
                        radius: 8
                        color: link.pressed ? Widgets.tint(Theme.scheme.primary, 0.12) : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        MaterialIcon {
                            name: "open_in_new"
                            size: 18
                            color: Theme.scheme.primary
                            Layout.alignment: Qt.AlignTop
                        }
                        Label {
                            Layout.fillWidth: true
                            text: link.modelData.label
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                            font.pixelSize: 14
                            font.weight: 600
                            color: Theme.scheme.primary
                        }
                    }
                }
            }
            TextButton {
                objectName: "aboutPrivacy"
                Layout.topMargin: 4
                flat: true
                leftPadding: 0
                text: about.texts.privacyPolicy
                font.weight: 700
                Material.foreground: Theme.scheme.primary
                onClicked: {
                    dialog.close()
                    dialog.privacyRequested()
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 4
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "aboutLicenses"
            flat: true
            text: about.texts.licenses
            font.weight: 700
            Material.foreground: Theme.scheme.primary
            onClicked: {
                dialog.close()
                dialog.licensesRequested()
            }
        }
        TextButton {
            objectName: "aboutClose"
            flat: true
            text: about.texts.close
            font.weight: 700
            Material.foreground: Theme.scheme.primary
            Layout.rightMargin: 12
            onClicked: dialog.close()
        }
    }
}
