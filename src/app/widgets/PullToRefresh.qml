import QtQuick
import QtQuick.Controls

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

    readonly property bool pulled: flickable.contentY < -threshold
    property bool refreshing: false
    parent: flickable.contentItem
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: -height - 8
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
    BusyIndicator {
        objectName: "pullIndicator"
        anchors.fill: parent
        running: root.refreshing || root.flickable.contentY < -24
        visible: running
        opacity: root.refreshing ? 1 : Math.min(1, -root.flickable.contentY / root.threshold)
    }
}
