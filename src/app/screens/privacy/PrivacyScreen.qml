import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kolvane

// The shipped privacy policy in the user's language, with its links; a file that cannot
// be read shows the failure with "Reload".
SubPage {
    id: page
    objectName: "privacyScreen"
    readonly property string routeName: "/datenschutz"
    title: policy.texts.title

    PrivacyModel { id: policy }

    BusyIndicator {
        objectName: "privacyLoading"
        anchors.centerIn: parent
        visible: policy.status === PrivacyModel.Loading
        running: OnScreen.shown
    }

    ColumnLayout {
        objectName: "privacyFailed"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: policy.status === PrivacyModel.Failed
        spacing: 16
        Label {
            Layout.fillWidth: true
            text: policy.texts.failed
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 15
            color: Theme.scheme.onSurface
        }
        Button {
            objectName: "privacyReload"
            Layout.alignment: Qt.AlignHCenter
            text: policy.texts.reload
            flat: true
            font.weight: 700
            Material.foreground: Theme.scheme.primary
            background: Rectangle {
                implicitHeight: 40
                radius: height / 2
                color: "transparent"
                border.color: Theme.components.outlinedButtonBorder
                border.width: 1
            }
            onClicked: policy.reload()
        }
    }

    Flickable {
        id: scroller
        objectName: "privacyContent"
        anchors.fill: parent
        visible: policy.status === PrivacyModel.Loaded
        contentHeight: body.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ListScrollBar {}

        ColumnLayout {
            id: body
            x: Theme.columnInset(scroller.width) + 20
            width: Theme.columnWidth(scroller.width) - 40
            y: 20
            spacing: 10

            Label {
                text: policy.heading
                font.pixelSize: Theme.components.headlineSmallSize
                font.weight: 800
                color: Theme.scheme.onSurface
            }
            SelectableText {
                objectName: "privacyUpdated"
                visible: text.length > 0
                text: policy.updatedText
                font.pixelSize: 12
            }
            SelectableText {
                objectName: "privacySummary"
                text: policy.summary
                font.pixelSize: 16
                color: Theme.scheme.onSurface
            }
            SelectableText {
                objectName: "privacyNote"
                visible: policy.hasNote
                text: policy.note
                font.pixelSize: 12
            }
            LinkButton {
                objectName: "privacyOnline"
                label: policy.texts.viewOnline
                onClicked: LinkOpener.open(policy.websiteUrl)
            }
            Repeater {
                model: policy.sections
                delegate: SettingsCard {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "privacySection" + index
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.margins: 16
                        spacing: 8
                        SelectableText {
                            visible: text.length > 0
                            text: card.modelData.title
                            font.pixelSize: 17
                            font.weight: 700
                            color: Theme.scheme.onSurface
                        }
                        Repeater {
                            model: card.modelData.paragraphs
                            delegate: SelectableText {
                                required property string modelData
                                text: modelData
                                font.pixelSize: 14
                                color: Theme.scheme.onSurface
                            }
                        }
                        Repeater {
                            model: card.modelData.links
                            delegate: LinkButton {
                                required property var modelData
                                label: modelData.label
                                onClicked: LinkOpener.open(modelData.url)
                            }
                        }
                    }
                }
            }
        }
    }

    component SelectableText: TextEdit {
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        font.family: fontProbe.font.family
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        color: Theme.scheme.onSurfaceVariant
        selectionColor: Theme.scheme.primaryContainer
        selectedTextColor: Theme.scheme.onPrimaryContainer
    }

    component LinkButton: AbstractButton {
        id: link
        property string label
        Layout.alignment: Qt.AlignLeft
        topPadding: 6
        bottomPadding: 6
        rightPadding: 8
        background: Rectangle {
            radius: 8
            color: link.pressed ? Widgets.tint(Theme.scheme.primary, 0.12) : "transparent"
        }
        contentItem: RowLayout {
            spacing: 6
            MaterialIcon { name: "open_in_new"; size: 18; color: Theme.scheme.primary }
            Label {
                text: link.label
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: 700
                color: Theme.scheme.primary
            }
        }
    }

    // Text edits do not take the controls' font; they borrow it from a label.
    Label { id: fontProbe; visible: false }
}
