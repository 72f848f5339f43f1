import QtQuick

// The shadow under a raised item, by soft rings below it: no shader and no layer, so every
// renderer draws it, and draws it right at every scale. Fill the raised item's box with it
// and stack it below that item. The rings lie one inside the other, a pixel apart and
// equally faint: where more of them overlap (next to the edge) the shadow is darker, so it
// fades evenly outwards; the higher the item stands, the wider and lower its shadow.
Item {
    id: shadow
    property real radius: 0
    property int elevation: 0
    readonly property int rings: elevation <= 0 ? 0 : Math.min(8, 2 + elevation)
    readonly property real drop: Math.min(6, 0.5 + elevation / 3)

    Repeater {
        model: shadow.rings
        Rectangle {
            required property int index
            readonly property real grow: index + 1
            x: -grow
            y: shadow.drop - grow
            width: shadow.width + 2 * grow
            height: shadow.height + 2 * grow
            radius: shadow.radius + grow
            color: Qt.rgba(0, 0, 0, 0.2 / shadow.rings)
        }
    }
}
