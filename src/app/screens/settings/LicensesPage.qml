import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// The registered licences with the application's name, version and icon; a package
// opens to its text.
SubPage {
    id: page
    objectName: "licensesPage"
    title: licenses.texts.title

    LicensesModel { id: licenses }

    ListView {
        id: list
        objectName: "licenseList"
        anchors.fill: parent
        clip: true
        model: licenses.packages
        ScrollBar.vertical: ListScrollBar {}
        header: ColumnLayout {
            x: Theme.columnInset(list.width)
            width: Theme.columnWidth(list.width)
            spacing: 4
            Item { implicitHeight: 16 }
            KolvaLogo { size: 64; Layout.alignment: Qt.AlignHCenter }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Kolvane"
                font.pixelSize: 22
                font.weight: 700
                color: Theme.scheme.onSurface
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: licenses.texts.version
                font.pixelSize: 14
                color: Theme.scheme.onSurfaceVariant
            }
            Item { implicitHeight: 12 }
        }
        delegate: ColumnLayout {
            id: entry
            required property var modelData
            required property int index
            property bool open: false
            x: Theme.columnInset(list.width)
            width: Theme.columnWidth(list.width)
            spacing: 0
            ListRow {
                objectName: "license" + entry.index
                Layout.fillWidth: true
                leftPadding: 20
                rightPadding: 16
                onClicked: entry.open = !entry.open
                contentItem: RowLayout {
                    Label {
                        Layout.fillWidth: true
                        text: entry.modelData.package
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        font.weight: 700
                        color: Theme.scheme.onSurface
                    }
                    MaterialIcon {
                        name: entry.open ? "expand_less" : "expand_more"
                        size: 22
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
            }
            TextEdit {
                objectName: "licenseText" + entry.index
                visible: entry.open
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.bottomMargin: 12
                readOnly: true
                selectByMouse: true
                font.family: fontProbe.font.family
                text: entry.modelData.text
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font.pixelSize: 12
                color: Theme.scheme.onSurfaceVariant
                selectionColor: Theme.scheme.primaryContainer
                selectedTextColor: Theme.scheme.onPrimaryContainer
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                implicitHeight: 1
                color: Theme.components.divider
            }
        }
    }

    // Text edits do not take the controls' font; they borrow it from a label.
    Label { id: fontProbe; visible: false }
}
