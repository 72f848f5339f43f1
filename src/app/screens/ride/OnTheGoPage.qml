import QtQuick
import QtQuick.Controls
import Kolvane

// The on-the-go page.
SubPage {
    objectName: "onTheGoPage"
    title: Language.english ? "On the go" : "Unterwegs"
    EmptyState {
        anchors.fill: parent
        icon: "directions_walk_rounded"
        title: Language.english ? "On the go" : "Unterwegs"
        subtitle: Language.english ? "Options for the way are not part of this version yet."
                                   : "Optionen für unterwegs sind in dieser Version noch nicht enthalten."
    }
}
