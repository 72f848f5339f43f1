import QtQuick
import QtQuick.Controls
import Kolvane

// The turning spinner of a pull to refresh, fading in with the pull.
BusyIndicator {
    required property Item pull
    objectName: "pullIndicator"
    running: OnScreen.shown
    opacity: pull.refreshing ? 1 : Math.min(1, pull.overshoot / pull.threshold)
}
