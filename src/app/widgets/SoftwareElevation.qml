import QtQuick

// The style's elevation effect where the software renderer draws. That renderer has no
// shaders: the style's effect would draw neither its shadow nor what casts it (a button's
// face, a switch's knob). Here what casts the shadow is drawn through a texture of its own,
// and the shadow by soft rings below it, as the map's markers do.
Item {
    id: effect
    // What the style hands its effect.
    property var source
    property int elevation: 0
    property bool fullWidth: false
    property bool fullHeight: false
    readonly property Item sourceItem: source ? source.sourceItem : null

    readonly property real cornerRadius: sourceItem && sourceItem.radius !== undefined ? sourceItem.radius : 0
    // A wider and lower shadow the higher the item stands. The rings lie one inside the other,
    // a pixel apart and equally faint: where more of them overlap (next to the edge) the
    // shadow is darker, so it fades evenly outwards.
    readonly property int rings: elevation <= 0 ? 0 : Math.min(8, 2 + elevation)
    readonly property real drop: Math.min(6, 0.5 + elevation / 3)

    Repeater {
        model: effect.rings
        Rectangle {
            required property int index
            readonly property real grow: index + 1
            x: -grow
            y: effect.drop - grow
            width: effect.width + 2 * grow
            height: effect.height + 2 * grow
            radius: effect.cornerRadius + grow
            color: Qt.rgba(0, 0, 0, 0.2 / effect.rings)
        }
    }
    ShaderEffectSource {
        anchors.fill: parent
        sourceItem: effect.sourceItem
    }
}
