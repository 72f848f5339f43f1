import QtQuick
import Kolvane

// Line badges in one row that scrolls sideways when they do not fit: the strip ends where its
// width ends and fades out at each end where more badges go on past it.
Item {
    id: root
    // Line names, in order.
    property var lines: []
    property real badgeSize: 18
    property real spacing: 3
    // What shows behind the strip: the fades end in it.
    property color backdrop: Theme.scheme.surface
    // The objectName of a line's badge.
    property var nameOf: line => "stripBadge_" + line
    readonly property alias flickable: flick
    signal lineTapped(string line)

    implicitWidth: badges.implicitWidth
    implicitHeight: badgeSize
    Accessible.role: Accessible.List

    Flickable {
        id: flick
        objectName: "badgeStripFlick"
        anchors.fill: parent
        contentWidth: badges.implicitWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        // Moved by the drag and the wheel over it: a Flickable's own would keep the list's
        // vertical wheel turns.
        interactive: false
        clip: true
        readonly property real most: Math.max(0, contentWidth - width)

        // Badges that go keep the strip where the user left it, as far as it still reaches.
        onMostChanged: contentX = Math.max(0, Math.min(contentX, most))

        Row {
            id: badges
            height: flick.height
            spacing: root.spacing
            Repeater {
                // Keyed by line: a badge that stays keeps its delegate, and the strip its place.
                model: KeyedRows { source: root.lines || [] }
                delegate: LineBadge {
                    required property string modelData
                    objectName: root.nameOf(modelData)
                    anchors.verticalCenter: parent.verticalCenter
                    line: modelData
                    size: root.badgeSize
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.lineTapped(parent.modelData)
                    }
                }
            }
        }
    }

    // Over the badges while they do not fit: a sideways drag with the mouse or a finger moves
    // the strip, a drag up or down is left to the list around it, and a tap or a long press
    // goes on to the badge or the row under it. The wheel moves the strip when turned
    // sideways or with Shift; a plain turn goes on to the list.
    MouseArea {
        id: pull
        objectName: "badgeStripPull"
        anchors.fill: parent
        enabled: flick.most > 0
        propagateComposedEvents: true
        property point from
        property real startX: 0
        // This press moves the strip: its release is no tap.
        property bool sliding: false
        onPressed: mouse => {
            from = Qt.point(mouse.x, mouse.y)
            startX = flick.contentX
            sliding = false
        }
        onPositionChanged: mouse => {
            const dx = mouse.x - from.x
            if (!sliding && Math.abs(dx) >= Qt.styleHints.startDragDistance && Math.abs(dx) > Math.abs(mouse.y - from.y)) {
                sliding = true
                preventStealing = true
            }
            if (sliding) flick.contentX = Math.max(0, Math.min(flick.most, startX - dx))
        }
        onReleased: preventStealing = false
        onCanceled: {
            sliding = false
            preventStealing = false
        }
        onClicked: mouse => mouse.accepted = sliding
        onPressAndHold: mouse => mouse.accepted = sliding
        onWheel: wheel => {
            const sideways = wheel.angleDelta.x !== 0 || (wheel.modifiers & Qt.ShiftModifier)
            if (!sideways) {
                wheel.accepted = false
                return
            }
            const delta = wheel.angleDelta.x !== 0 ? wheel.angleDelta.x : wheel.angleDelta.y
            flick.contentX = Math.max(0, Math.min(flick.most, flick.contentX - delta * 0.5))
        }
    }

    // Where the strip is cut, its badges fade into what lies behind it.
    component Fade: Rectangle {
        property bool atStart
        width: Math.min(24, root.width / 3)
        height: root.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: atStart ? root.backdrop : Qt.rgba(root.backdrop.r, root.backdrop.g, root.backdrop.b, 0) }
            GradientStop { position: 1; color: atStart ? Qt.rgba(root.backdrop.r, root.backdrop.g, root.backdrop.b, 0) : root.backdrop }
        }
    }
    Fade {
        objectName: "badgeStripStartFade"
        atStart: true
        visible: flick.contentX > 0.5
    }
    Fade {
        objectName: "badgeStripEndFade"
        atStart: false
        x: root.width - width
        visible: flick.contentX < flick.most - 0.5
    }
}
