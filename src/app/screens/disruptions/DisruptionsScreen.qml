import QtQuick
import QtQuick.Controls
import Kolvane

// Home tab 4: disruptions and lift outages.
SubPage {
    objectName: "disruptionsScreen"
    title: Language.english ? "Disruptions" : "Störungen"
    EmptyState {
        anchors.fill: parent
        icon: "warning_amber_rounded"
        title: Language.english ? "Disruptions and lift outages" : "Störungen und Aufzugsausfälle"
        subtitle: Language.english ? "The disruption list is not part of this version yet."
                                   : "Die Störungsliste ist in dieser Version noch nicht enthalten."
    }
}
