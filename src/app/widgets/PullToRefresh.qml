import QtQuick

// The one pull-to-refresh of every list: pulled past the threshold and let go, or F5 /
// Ctrl+R while `enabled`, it emits `refresh`; the spinner keeps turning until `busy` (the
// screen's awaited refresh) has gone back to false.
Item {
    id: root
    objectName: "pullToRefresh"
    required property Flickable flickable
    property bool busy: false
    property real threshold: 72
    signal refresh()

    // How far the content is pulled down past its top; a list with a header starts above 0.
    readonly property real overshoot: flickable.originY - flickable.contentY
    readonly property bool pulled: overshoot > threshold
    property bool refreshing: false
    parent: flickable.contentItem
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: flickable.originY - height - 8
    width: 36
    height: 36

    function trigger() {
        refreshing = true
        root.refresh()
        // A refresh that did not start anything stops the spinner at once.
        if (!busy) settle.restart()
    }
    onBusyChanged: if (!busy) refreshing = false
    Timer { id: settle; interval: 400; onTriggered: if (!root.busy) root.refreshing = false }

    Connections {
        target: root.flickable
        function onDragEnded() { if (root.pulled) root.trigger() }
    }
    Shortcut {
        sequences: [StandardKey.Refresh, "Ctrl+R"]
        enabled: root.enabled && root.visible
        onActivated: root.trigger()
    }
    // Built while it turns only, and compiled the first time: every list has one, and a
    // spinner is costly to set up.
    Loader {
        anchors.fill: parent
        active: root.refreshing || root.overshoot > 24
        Component.onCompleted: setSource("PullSpinner.qml", { pull: root })
    }
}
