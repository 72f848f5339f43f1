import QtQuick
import Kolvane

// The moving sheen over loading placeholders: the content's boxes, painted as a gradient.
Item {
    id: root
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    LoopPhase {
        id: phase
        period: 1300
        running: true
        // The band sweeps the whole width in a period: in steps it would jump.
        stepped: false
    }
    Item {
        id: holder
        width: root.width
        height: childrenRect.height
        opacity: 0  // laid out, but shown only through the painter
        onChildrenRectChanged: painter.update()
    }
    ShimmerPainter {
        id: painter
        anchors.fill: parent
        source: holder
        t: phase.t
        dark: Theme.dark
    }
}
