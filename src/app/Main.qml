import QtQuick
import QtQuick.Templates as T
import Kolvane

// The frame: the page navigator with the home shell as its first page, the window's
// floating message, and the ways to open the screens that other screens call.
T.ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 430
    height: 900
    title: "Kolvane"
    // Words as written: the style's buttons, tabs and tool buttons would upper-case theirs.
    font.capitalization: Font.MixedCase

    color: Theme.scheme.surface
    Behavior on color { ColorAnimation { duration: Theme.animationMs } }

    // The frame is built on the templates alone: the style's module would load and compile
    // with it, though the frame uses none of the style's controls. Its colours for the
    // controls of later pages and sheets are set on the window when the style comes.
    readonly property bool styleDue: frameShown || navigator.depth > 1 || SnackHost.shown
    onStyleDueChanged: addStyle()
    Component.onCompleted: addStyle()
    property QtObject style: null
    function addStyle() {
        if (styleDue && !style)
            style = Qt.createComponent("WindowStyle.qml").createObject(window, { window: window })
    }

    // The number of current major disruptions, shown on the disruptions tab.
    property int majorDisruptions: AppScope.disruptions ? AppScope.disruptions.majorCount : 0

    // Shared components ask for screens through the navigator object.
    Connections {
        target: Navigator
        function onStationRequested(station) { window.openStation(station) }
        function onLineRequested(line, towards, highlightDiva) { window.openLine(line, towards, highlightDiva) }
        function onJourneyRequested(diva, line, planned, towards, real) {
            const options = Object.assign({}, Navigator.journeyExtras)
            if (real instanceof Date && !isNaN(real.getTime())) options.real = real
            window.openJourney(diva, line, planned, towards, options)
        }
    }

    T.StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: HomeShell { majorDisruptions: window.majorDisruptions }
        // A page comes in from the side it is pushed from, half the width away, fading in;
        // the page it covers goes the same way out.
        component Slide: Transition {
            id: slide
            property real from
            property real to
            property real fromOpacity
            NumberAnimation {
                property: "x"; from: slide.from * navigator.width; to: slide.to * navigator.width
                duration: Theme.animationMs; easing.type: Easing.OutCubic
            }
            NumberAnimation {
                property: "opacity"; from: slide.fromOpacity; to: 1 - slide.fromOpacity
                duration: Theme.animationMs; easing.type: Easing.OutCubic
            }
        }
        readonly property real side: mirrored ? -0.5 : 0.5
        pushEnter: Slide { from: navigator.side; to: 0; fromOpacity: 0 }
        pushExit: Slide { from: 0; to: -navigator.side; fromOpacity: 1 }
        popEnter: Slide { from: -navigator.side; to: 0; fromOpacity: 0 }
        popExit: Slide { from: 0; to: navigator.side; fromOpacity: 1 }
        replaceEnter: Slide { from: navigator.side; to: 0; fromOpacity: 0 }
        replaceExit: Slide { from: 0; to: -navigator.side; fromOpacity: 1 }
        // Escape puts away the topmost transient thing: an open sheet or dialog takes it first
        // (the message lies under its shade), then the floating message goes, then the page
        // goes back like the back button. A page that handles it itself keeps it.
        focus: true
        Keys.onEscapePressed: event => {
            if (SnackHost.shown) {
                SnackHost.dismissByUser()
                event.accepted = true
                return
            }
            event.accepted = navigator.depth > 1 && !navigator.busy
            if (event.accepted) navigator.pop()
        }
    }

    // Set by the application once the first frame is on screen.
    property bool frameShown: false

    // The floating message is not part of the first frame: it builds once that frame is on
    // screen, or with a message that comes before. It floats above the navigation bar and
    // above a page's bar of actions along its foot, which it would otherwise cover.
    Loader {
        readonly property Item pageFooter: navigator.currentItem && navigator.currentItem.footer !== undefined
                                           ? navigator.currentItem.footer : null
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: navigator.depth <= 1 ? Theme.components.navBarHeight
                              : pageFooter && pageFooter.visible ? pageFooter.height : 0
        z: 10
        active: window.frameShown || SnackHost.shown
        source: "widgets/SnackBar.qml"
    }

    // The widget-pin sheet compiles and builds the first time it opens, not with the frame.
    QtObject {
        id: pinSheet
        property var sheet: null
        function open(station) {
            if (!sheet)
                sheet = Qt.createComponent("screens/station/StationPinSheet.qml")
                          .createObject(window.contentItem, { parent: window.contentItem })
            sheet.station = station
            sheet.open()
            return sheet
        }
    }

    // The pages compile when they are first opened, not with the frame.
    QtObject {
        id: pages
        readonly property url line: "screens/line/LineScreen.qml"
        readonly property url ride: "screens/journey/JourneyScreen.qml"
        readonly property url onTheGo: OnTheGoScreens.route()
        readonly property url settings: "screens/settings/SettingsScreen.qml"
        readonly property url privacy: "screens/privacy/PrivacyScreen.qml"
        readonly property url licenses: "screens/settings/LicensesPage.qml"
        readonly property url nearbyMap: "screens/nearby/NearbyMapPage.qml"
        readonly property url trip: "screens/trip/TripDetailScreen.qml"
    }

    // A station's page.
    function openStation(station) {
        const route = StationScreens.route(station)
        return navigator.push(route.page, route.properties)
    }
    // The widget-pin sheet of a station; it opens with nothing chosen.
    function showPinSheet(station) {
        return pinSheet.open(station)
    }
    // The station search; with onPick(page, station) it is a picker and closing is the
    // callback's business. `hint` becomes the search field's hint.
    function openStationSearch(onPick, hint) {
        const route = StationSearchScreens.route(onPick || null, hint || "")
        return navigator.push(route.page, route.properties)
    }
    // A line's page, on the direction towards `towards`, with a station marked; a line
    // without a known route opens nothing and says so.
    function openLine(line, towards, highlightDiva) {
        const direction = HomeNav.lineDirection(line, towards || "")
        if (direction < 0) {
            SnackHost.show(HomeNav.noRouteText(line))
            return null
        }
        return navigator.push(pages.line, {
            line: line, towards: towards || "", highlightDiva: highlightDiva || 0, direction: direction
        })
    }
    // A ride's page; `options` may hold real, destinationDiva, then and fallback.
    function openJourney(boardDiva, line, planned, towards, options) {
        return navigator.push(pages.ride, {
            boardDiva: boardDiva, line: line, planned: planned, towards: towards || "",
            options: options || ({})
        })
    }
    // The stations around (lat, lon) on a map page titled `title`; `located` when the point
    // is a live fix; `monitors` maps station ids to the boards the caller already has.
    function openNearbyMap(title, lat, lon, located, monitors) {
        return navigator.push(pages.nearbyMap, {
            title: title, lat: lat, lon: lon, located: !!located, monitors: monitors || ({})
        })
    }
    // A planned trip's page (a Trip value).
    function openTrip(trip) {
        return navigator.push(pages.trip, { trip: trip })
    }
    function openOnTheGo() {
        return navigator.push(pages.onTheGo)
    }
    function openSettings() {
        return navigator.push(pages.settings)
    }
    // The privacy policy ("/datenschutz").
    function openPrivacy() {
        return navigator.push(pages.privacy)
    }
    function openLicenses() {
        return navigator.push(pages.licenses)
    }
    // Back to the first page.
    function popToHome() {
        navigator.pop(null)
    }
}
