import QtQuick
import Kolvane

// The logo; animated it breathes and sends out a fading ring.
Item {
    id: root
    property real size: 56
    property bool animate: false

    implicitWidth: animate ? size * 1.8 : size
    implicitHeight: implicitWidth

    LoopPhase {
        id: phase
        period: 1800
        running: root.animate
        // Shown while something loads, smooth as the sheen beside it.
        stepped: false
    }
    Rectangle {
        objectName: "logoRing"
        visible: root.animate
        anchors.centerIn: parent
        width: (1 + 0.8 * phase.eased) * root.size
        height: width
        radius: 0.3 * root.size * (1 + phase.eased)
        color: "transparent"
        border.width: 3
        border.color: Qt.rgba(Theme.brand.r, Theme.brand.g, Theme.brand.b, (1 - phase.eased) * 0.45)
    }
    RoundedImage {
        objectName: "logoImage"
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: 0.225 * root.size
        source: "assets/icon/logo.png"
        scale: root.animate ? 1 + 0.04 * (1 - Math.abs(2 * phase.t - 1)) : 1
        Accessible.role: Accessible.Graphic
        Accessible.name: "Kolvane"
    }
}
