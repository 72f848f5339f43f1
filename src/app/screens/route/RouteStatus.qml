import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kolvane

// The route tab while a search loads, has failed or found nothing: the part of the current
// state only.
ColumnLayout {
    id: root
    required property RouteScreenModel vm
    spacing: 0

    Loader {
        active: root.vm.results === "loading"
        visible: active
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 32
        sourceComponent: BusyIndicator { objectName: "routeLoading"; running: OnScreen.shown }
    }
    Loader {
        active: root.vm.results === "error"
        visible: active
        Layout.fillWidth: true
        Layout.topMargin: 16
        sourceComponent: ErrorView {
            objectName: "routeError"
            message: root.vm.errorText
            onRetry: root.vm.search()
        }
    }
    Loader {
        active: root.vm.results === "empty"
        visible: active
        Layout.fillWidth: true
        Layout.topMargin: 32
        sourceComponent: EmptyState {
            objectName: "routeNone"
            icon: "wrong_location_rounded"
            title: root.vm.texts.noneTitle
            subtitle: root.vm.texts.noneText
        }
    }
}
