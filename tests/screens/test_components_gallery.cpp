// Every state of the shared components in a real window, light and dark; the time sheet.
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "app_driver.h"
#include "app_entry.h"
#include "l10n/l10n.h"
#include "render_backend.h"
#include "models/departure.h"
#include "models/station.h"
#include "models/trip.h"
#include "screenshot.h"
#include "services/clock.h"
#include "theme.h"
#include "virtual_clock.h"
#include "widgets/animations.h"
#include "widgets/disruption_card.h"
#include "widgets/navigator.h"
#include "widgets/time_sheet.h"

namespace {

// Departures, notices and sheets are built relative to this moment, so a change here moves the
// expected texts below. The half minute shows that clock times drop their seconds: 75 minutes on
// is 15:20:30, expected as 15:20.
const QDateTime kNow(QDate(2026, 12, 15), QTime(14, 5, 30));

QQuickItem* find(QQuickItem* root, const QString& name) { return AppDriver::find(root, name); }

// A null item gives a marker text instead of a crash, so a comparison fails with a message that
// says the item was not found.
QString textOf(QQuickItem* item) {
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Plays the favourites store for the station cards. QML cannot tell by itself when the result of
// an invokable changes, so the star depends on changed() to ask again.
class Favorites : public QObject {
    Q_OBJECT
public:
    QSet<int> ids;
    Q_INVOKABLE bool isFavorite(int diva) const { return ids.contains(diva); }
    // The id goes in before the signal, so a listener that calls isFavorite() from its handler
    // already gets the new answer. Adding an id twice leaves the set as it is but still emits.
    void add(int diva) {
        ids.insert(diva);
        emit changed();
    }
signals:
    void changed();
};

class StationLookup : public QObject {
    Q_OBJECT
public:
    QHash<int, Station> stations;
    // An unknown diva gives an invalid QVariant, which QML sees as undefined, rather than a
    // default Station that would look like a real one.
    Q_INVOKABLE QVariant byDiva(int diva) const {
        return stations.contains(diva) ? QVariant::fromValue(stations.value(diva)) : QVariant();
    }
};

// The properties are constant and have no notify signal, so values changed after the QML has
// loaded would not reach its bindings. The position lies roughly 300 m from the coordinates that
// station() gives.
class Location : public QObject {
    Q_OBJECT
    // The names of LocationService's properties.
    Q_PROPERTY(bool hasFix MEMBER hasFix CONSTANT)
    Q_PROPERTY(double lat MEMBER lat CONSTANT)
    Q_PROPERTY(double lon MEMBER lon CONSTANT)
public:
    bool hasFix = true;
    double lat = 48.2166, lon = 16.3900;
};

// Builds a departure relative to kNow. A live one is placed by its real time, and the plan is
// reckoned back from it: 300 seconds ahead with a delay of 3 is really due at 14:10:30 and was
// planned for 14:07:30. Without live data just the planned time is set and the delay is ignored.
// The line name stays empty until lineOf() fills it in.
Departure dep(LineKind kind, bool live, qint64 secsAhead, int delay = 0) {
    Departure d;
    d.kind = kind;
    d.realtime = live;
    d.towards = "Ziel";
    if (live) {
        d.real = kNow.addSecs(secsAhead);
        d.planned = d.real.addSecs(-60 * delay);
        d.fetchedAt = kNow;
    } else {
        d.planned = kNow.addSecs(secsAhead);
    }
    return d;
}

// The list is taken by value, so the line name is written into this function's own copies. The
// direction is set on the line alone; its departures keep the "Ziel" from dep(), which lets a test
// tell the two apart.
LineDeparturesPtr lineOf(const QString& line, LineKind kind, const QString& towards, QList<Departure> ds) {
    auto l = std::make_shared<LineDepartures>();
    l->line = line;
    l->kind = kind;
    l->towards = towards;
    for (Departure& d : ds) d.line = line;
    l->departures = ds;
    return l;
}

// Stations built here share one pair of coordinates, so they differ by diva, name and lines but
// not by place.
Station station(int diva, const QString& name, QStringList lines) {
    Station s;
    s.diva = diva;
    s.name = name;
    s.lat = 48.2187;
    s.lon = 16.3925;
    s.lines = lines;
    return s;
}

// A start or end left out stays an invalid QDateTime, which stands for a notice without that
// limit.
Disruption notice(DisruptionKind kind, const QString& title, const QString& description, QStringList lines,
                  QDateTime start = {}, QDateTime end = {}) {
    Disruption d;
    d.kind = kind;
    d.title = title;
    d.description = description;
    d.lines = lines;
    d.start = start;
    d.end = end;
    return d;
}

}  // namespace

class TestComponentsGallery : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the data rows. The style and the renderer have to be settled before the
    // first QML window exists, since neither can be switched once controls are loaded and drawn.
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        Theme::useTextFamilyByDefault();  // as the application's start-up does
        // The controls are drawn as the application draws them: by the renderer it chooses,
        // each window adapted to it (src/app/app.cpp).
        RenderBackend::choose();
        // Looping animations are held at one fixed position, so that the saved pictures do not
        // depend on the moment they were taken.
        Animations::instance()->setFrozenAt(0.5);
        Animations::instance()->setFrozen(true);
    }
    // Theme and language are process-wide, so they are put back after each data row, also when the
    // row failed halfway.
    void cleanup() {
        Theme::instance()->setMode(QStringLiteral("system"));
        useLanguage(QStringLiteral("de"));
    }

    // Two rows cover both themes and both languages without running all four combinations.
    void gallery_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("language");
        QTest::newRow("light de") << "light" << "de";
        QTest::newRow("dark en") << "dark" << "en";
    }
    void gallery() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        const bool english = language == QLatin1String("en");
        Theme::instance()->setMode(mode);
        useLanguage(language);
        // The virtual time is in force before the Clock is created and outlasts it, because locals
        // are destroyed in reverse order. Swapping the two lines would let the Clock start on the
        // real time.
        ScopedVirtualClock time(kNow);
        Clock clock;

        using K = LineKind;
        // The position in this list is the number in the item names row0 to row7, so the pill
        // checks below depend on the order. Add new lines at the end, or renumber the checks.
        QVariantList rows;
        for (const auto& l : {
                 lineOf("13A", K::bus, "Hauptbahnhof", {dep(K::bus, true, 45), dep(K::bus, true, 420), dep(K::bus, true, 4000)}),
                 lineOf("U1", K::metro, "Leopoldau", {dep(K::metro, true, 50), dep(K::metro, true, 290)}),
                 lineOf("U4", K::metro, "Hütteldorf", {dep(K::metro, true, 20), dep(K::metro, true, 320)}),
                 lineOf("49", K::tram, "Hütteldorf, Bujattigasse", {dep(K::tram, true, 60), dep(K::tram, true, 660)}),
                 lineOf("5", K::tram, "Westbahnhof", {dep(K::tram, true, 300, 3), dep(K::tram, true, 900)}),
                 lineOf("N25", K::night, "Großfeldsiedlung", {dep(K::night, false, 30), dep(K::night, false, 1800)}),
                 lineOf("S7", K::sbahn, "Flughafen Wien", {dep(K::sbahn, false, 75 * 60)}),
                 lineOf("D", K::tram, "Nußdorf", {dep(K::tram, false, -3600)}),
             })
            rows << QVariant::fromValue(LineDeparturesView(l));

        const Station prater = station(60201040, "Praterstern", {"U1", "U2", "5", "O", "80A", "82A", "N1", "N6", "S1", "S2"});
        const Station karls = station(60200627, "Karlsplatz", {"U1", "U2", "U4", "1", "2", "62", "D", "WLB", "4A", "59A"});
        // Seven lines, with U1 counted once for each direction, and three lift notices among six:
        // these are the numbers expected in the "show all" and lift texts of card0.
        auto board = std::make_shared<StationMonitor>();
        board->fetchedAt = kNow;
        board->lines = {lineOf("U1", K::metro, "Oberlaa", {dep(K::metro, true, 50), dep(K::metro, true, 290)}),
                        lineOf("U1", K::metro, "Leopoldau", {dep(K::metro, true, 200), dep(K::metro, true, 500)}),
                        lineOf("U2", K::metro, "Seestadt", {dep(K::metro, true, 400)}),
                        lineOf("5", K::tram, "Westbahnhof", {dep(K::tram, true, 130)}),
                        lineOf("80A", K::bus, "Neu Marx", {dep(K::bus, false, 700)}),
                        lineOf("82A", K::bus, "Wien Mitte", {dep(K::bus, true, 900)}),
                        lineOf("N1", K::night, "Zentralfriedhof", {dep(K::night, false, 9000)})};
        board->disruptions = {
            notice(DisruptionKind::major, "U1: Unfall im Bereich Taubstummengasse", "", {"U1"}),
            notice(DisruptionKind::major, "Zweite Störung", "", {"U2"}),
            notice(DisruptionKind::elevator, "Aufzug A", "", {}), notice(DisruptionKind::elevator, "Aufzug B", "", {}),
            notice(DisruptionKind::elevator, "Aufzug C", "", {}), notice(DisruptionKind::minor, "Hinweis", "", {})};
        // A monitor that was fetched but has no lines is a different case from no monitor at all:
        // the first means there are no departures, the second that nothing has been loaded yet.
        auto empty = std::make_shared<StationMonitor>();
        empty->fetchedAt = kNow;
        auto small = std::make_shared<StationMonitor>();
        small->fetchedAt = kNow;
        small->lines = {lineOf("62", K::tram, "Lainz", {dep(K::tram, true, 240)}),
                        lineOf("WLB", K::wlb, "Baden Josefsplatz", {dep(K::wlb, false, 610)})};
        small->disruptions = {notice(DisruptionKind::elevator, "Aufzug Oper", "", {})};
        // A null monitor is passed on as an invalid QVariant, not as a view around a null pointer,
        // so QML can test for its absence. A distance or walk given as {} arrives the same way.
        auto state = [](const Station& s, StationMonitorPtr m, QVariant distance, QVariant walk, bool loading) {
            return QVariantMap{{"station", QVariant::fromValue(s)},
                               {"monitor", m ? QVariant::fromValue(StationMonitorView(m)) : QVariant()},
                               {"distance", distance},
                               {"walk", walk},
                               {"loading", loading}};
        };
        // In order: a full board, nothing loaded, a first load under way, an empty board being
        // reloaded, and a small board. The fourth is loading too, yet is expected to show its "no
        // departures" text, because it already has an answer.
        const QVariantList cardStates{state(prater, board, 420, 6, false), state(karls, nullptr, {}, {}, false),
                                      state(karls, nullptr, {}, {}, true), state(karls, empty, 1250, 16, true),
                                      state(karls, small, {}, {}, false)};

        // Holds Praterstern alone, so a lookup of any other diva takes the unknown path.
        StationLookup lookup;
        lookup.stations.insert(prater.diva, prater);
        Location location;
        // One place of each kind, with less and less to go on: a station with a diva, an address
        // with coordinates, a point of interest without them, and the current location with an
        // empty name.
        const QVariantList places{
            QVariant::fromValue(Place::station(prater.diva, "Wien Praterstern", prater.lat, prater.lon)),
            QVariant::fromValue(Place(PlaceType::address, "Lassallestraße 1", QStringLiteral("1020 Wien"),
                                      std::nullopt, 48.2226, 16.3936)),
            QVariant::fromValue(Place(PlaceType::poi, "Riesenrad", QStringLiteral("Prater"))),
            QVariant::fromValue(Place(PlaceType::currentLocation, "")),
        };
        Favorites favorites;

        const QString longText = QStringLiteral(
            "Wegen eines Unfalls fahren die Züge der Linie U1 nur zwischen Leopoldau und Schwedenplatz sowie "
            "zwischen Reumannplatz und Oberlaa. Bitte benützen Sie die Ersatzbusse. <b>Kein Markup</b>");
        const QVariantList cardNotices{
            QVariant::fromValue(notice(DisruptionKind::major, "U1: Unfall", longText, {"U1", "U2", "13A", "5"},
                                       kNow.addSecs(-1800))),
            QVariant::fromValue(notice(DisruptionKind::major, "Gleisarbeiten 49", "Ersatzbusse\nzwischen Ring und Urban-Loritz-Platz",
                                       {"49"}, QDateTime(kNow.date().addDays(1), QTime(6, 0)))),
            QVariant::fromValue(notice(DisruptionKind::minor, "Verspätungen", "", {}, kNow.addSecs(-600))),
            QVariant::fromValue(notice(DisruptionKind::news, "Neue Intervalle am Wochenende", "Mehr Züge am Samstag.", {})),
        };
        // The 90 letters without a space offer no place to wrap, which tests how a compact card
        // copes with a text wider than itself.
        const QVariantList compactNotices{
            QVariant::fromValue(notice(DisruptionKind::elevator, "Praterstern: Aufzug zur U1", "Bahnsteig Richtung Oberlaa außer Betrieb.",
                                       {}, kNow.addDays(-2), kNow.addDays(10))),
            QVariant::fromValue(notice(DisruptionKind::minor, "Umleitung 13A", QString(90, QLatin1Char('x')), {"13A"},
                                       kNow.addSecs(3600))),
        };
        // The order and number of lines differ on purpose from the titles: the first title says
        // U1, U4 while its list starts with U4, and the second list has a U3 that its title does
        // not mention.
        const QVariantList tileNotices{
            QVariant::fromValue(notice(DisruptionKind::major, "U1, U4: Kurzführung", "Wegen Unfall\nzweite Zeile",
                                       {"U4", "U1"}, kNow.addSecs(-900))),
            QVariant::fromValue(notice(DisruptionKind::major, "13A und 14A/5: Umleitung wegen Bauarbeiten", "", {"13A", "14A", "5", "U3"},
                                       QDateTime(kNow.date().addDays(1), QTime(6, 0)))),
        };

        // Comes before the engine loads anything, so that warnings raised during loading count as
        // well.
        Screens::failOnQmlWarnings();
        // Declared after the clock, the stores and the lookup, whose raw pointers its context
        // holds. It is therefore destroyed before them, and no binding outlives the object it
        // reads.
        QQmlApplicationEngine engine;
        kolvanePrepareEngine(&engine);
        QQmlContext* ctx = engine.rootContext();
        // The context properties are set before load(), because bindings are first evaluated there
        // and an unknown name would raise a reference error.
        ctx->setContextProperty("Language", Language::instance());
        ctx->setContextProperty("galleryClock", &clock);
        ctx->setContextProperty("rows", rows);
        ctx->setContextProperty("cardStates", cardStates);
        ctx->setContextProperty("places", places);
        ctx->setContextProperty("stationLookup", &lookup);
        ctx->setContextProperty("liveLocation", &location);
        ctx->setContextProperty("favoriteStore", &favorites);
        ctx->setContextProperty("cardNotices", cardNotices);
        ctx->setContextProperty("compactNotices", compactNotices);
        ctx->setContextProperty("tileNotices", tileNotices);
        engine.load(QUrl::fromLocalFile(QStringLiteral(KOLVANE_SOURCE_DIR "/tests/screens/qml/ComponentsGallery.qml")));
        // load() returns nothing; a QML file that fails to load shows up as an empty list of root
        // objects.
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        RenderBackend::adaptWindow(window);
        QVERIFY(window);
        // Layouts are worked out on the way to a frame, so sizes, visibility and click positions
        // are read after one has been drawn.
        QVERIFY(Screens::waitForFrame(window));
        QQuickItem* root = window->contentItem();
        auto item = [&](const QString& name) { return find(root, name); };

        // Pills: now, <1, now for a metro already here, 1 min, amber, scheduled, HH:mm, none.
        const QString nowText = english ? "now" : "jetzt";
        auto pillText = [&](int row) {
            QQuickItem* pill = find(item(QStringLiteral("row%1").arg(row)), "rowPill");
            QObject* model = pill->property("pillModel").value<QObject*>();
            return model->property("text").toString();
        };
        // A bus 45 seconds away already reads as now, while the metro in the next row, at 50
        // seconds, reads <1. The metro at 20 seconds in row 2 reads as now again.
        QCOMPARE(pillText(0), nowText);
        QCOMPARE(pillText(1), QStringLiteral("<1"));
        QCOMPARE(pillText(2), nowText);
        QCOMPARE(pillText(3), QStringLiteral("1"));
        // Minutes are counted to the real time: the tram is really due in 300 seconds, though it
        // was planned for 120 seconds from now.
        QCOMPARE(pillText(4), QStringLiteral("5"));
        QCOMPARE(pillText(5), nowText);
        QCOMPARE(pillText(6), QStringLiteral("15:20"));
        // The single departure of row 7 was planned an hour ago, which leaves the row nothing to
        // show.
        QVERIFY(find(item("row7"), "rowEmpty")->isVisible());
        // The first departure is in the pill, the others follow here: 420 seconds make 7 minutes,
        // while 4000 seconds lead to 15:12:10 and are given as a clock time.
        QCOMPARE(textOf(find(item("row0"), "rowFollowing")), QStringLiteral("7 · 15:12"));

        // The logo takes its size, or 1.8 times it while animated.
        QCOMPARE(item("logoStill")->width(), 40.0);
        QCOMPARE(item("logoAnimated")->width(), 72.0);
        QCOMPARE(item("flagAt")->width(), 39.0);

        // A picture missing from the bundle shows the emoji as text.
        QVERIFY(find(item("markerHorse"), "emojiPicture")->isVisible());
        QVERIFY(find(item("markerMissing"), "emojiText")->isVisible());

        // Station cards: the star follows the store; chips and status texts.
        QVERIFY(!find(item("card0"), "favoriteStar")->isVisible());
        // Added after the card was built, so the star can appear only through the changed()
        // signal. It is checked straight away, without waiting, so the update has to happen within
        // the emit.
        favorites.add(prater.diva);
        QVERIFY(find(item("card0"), "favoriteStar")->isVisible());
        // The text is found by its position, as the last child of the chip's first child, so
        // rearranging the chip's contents breaks this check.
        QCOMPARE(textOf(find(item("card0"), "liftChip")->childItems().first()->childItems().last()),
                 english ? QStringLiteral("3 elevators out of service") : QStringLiteral("3 Aufzüge außer Betrieb"));
        QCOMPARE(textOf(find(item("card0"), "showAll")),
                 english ? QStringLiteral("Show all 7 directions") : QStringLiteral("Alle 7 Richtungen anzeigen"));
        QCOMPARE(textOf(find(item("card1"), "stationStatus")),
                 english ? QStringLiteral("Tap for departures") : QStringLiteral("Tippen für Abfahrten"));
        QVERIFY(find(item("card2"), "loadingRows")->isVisible());
        QCOMPARE(textOf(find(item("card3"), "stationStatus")),
                 english ? QStringLiteral("No departures right now") : QStringLiteral("Gerade keine Abfahrten"));
        QCOMPARE(textOf(find(item("place0"), "placeTitle")), QStringLiteral("Praterstern"));
        QVERIFY(!textOf(find(item("place0"), "placeDistance")).isEmpty());

        const QString name = QStringLiteral("components_%1_%2").arg(mode, language);
        Screens::save(window, name);

        // Taps: a row without a station takes none; with one it opens the ride, its badge
        // the line; the card's free area opens the station.
        Navigator* nav = Navigator::instance();
        // The spies are local to this run, so each data row counts from zero although the
        // Navigator is shared.
        QSignalSpy lines(nav, &Navigator::lineRequested);
        QSignalSpy rides(nav, &Navigator::journeyRequested);
        QSignalSpy stations(nav, &Navigator::stationRequested);
        QVERIFY(AppDriver::click(window, find(item("row0"), "rowBadge")));
        QVERIFY(AppDriver::click(window, find(item("row0"), "rowPill")));
        QCOMPARE(lines.count() + rides.count(), 0);
        QVERIFY(AppDriver::click(window, find(item("row1"), "rowBadge")));
        QCOMPARE(lines.count(), 1);
        // Leopoldau is the line's own direction; the departures in that row say "Ziel".
        QCOMPARE(lines.first().at(1).toString(), QStringLiteral("Leopoldau"));
        QVERIFY(AppDriver::click(window, find(item("row1"), "rowPill")));
        QCOMPARE(rides.count(), 1);
        QVERIFY(AppDriver::click(window, find(item("card1"), "stationName")));
        QCOMPARE(stations.count(), 1);

        // A tile opens the full card, expanded, without "Show more".
        QVERIFY(AppDriver::click(window, find(item("tile0"), "tileTitle")));
        QObject* sheet = item("tile0")->property("sheet").value<QObject*>();
        // A popup counts as opened once its opening transition is over, so the card is not
        // examined or pictured halfway in.
        QTRY_VERIFY(sheet->property("opened").toBool());
        QQuickItem* sheetCard = find(qvariant_cast<QQuickItem*>(sheet->property("contentItem")), "sheetCard");
        QVERIFY(sheetCard);
        QVERIFY(!sheetCard->property("compact").toBool());
        QObject* cardModel = sheetCard->property("model").value<QObject*>();
        QVERIFY(cardModel->property("expanded").toBool());
        QVERIFY(!cardModel->property("showMore").toBool());
        // The button has to exist and be hidden. Checking that it exists first keeps a renamed
        // item from passing as a hidden one.
        QQuickItem* showMore = find(sheetCard, "showMore");
        QVERIFY(showMore);
        QVERIFY(!showMore->isVisible());
        // The description keeps its line break, and the second line is there in full.
        QCOMPARE(textOf(find(sheetCard, "description")), QStringLiteral("Wegen Unfall\nzweite Zeile"));
        Screens::save(window, name + QStringLiteral("_tile_sheet"));
        QMetaObject::invokeMethod(sheet, "close");
        // Waits until the closing transition has finished, so the tile's sheet does not cover the
        // time sheet or take its clicks.
        QTRY_VERIFY(!sheet->property("visible").toBool());

        // The day and time sheet for a trip: "now", then the 30-minute chip.
        std::optional<TripTime> result;
        // A separate flag, because an empty result is a valid answer too: it is what cancelling
        // gives.
        bool done = false;
        // The call returns before anything has been chosen; the continuation fills in the result
        // later, while the QTRY checks let the event loop run. Both variables are captured by
        // reference and so have to outlive the sheet.
        auto task = pickTripTime(root, false, std::nullopt).then([&](std::optional<TripTime> r) {
            result = r;
            done = true;
        });
        QTRY_VERIFY(TimeSheets::instance()->openSheet());
        QObject* timeSheet = TimeSheets::instance()->openSheet();
        QTRY_VERIFY(timeSheet->property("opened").toBool());
        QQuickItem* sheetItem = qvariant_cast<QQuickItem*>(timeSheet->property("contentItem"));
        QCOMPARE(textOf(find(sheetItem, "headLine")), english ? QStringLiteral("Today, 14:05") : QStringLiteral("Heute, 14:05"));
        QCOMPARE(textOf(find(sheetItem, "subLine")), nowText);
        Screens::save(window, name + QStringLiteral("_time_sheet"));
        QVERIFY(AppDriver::click(window, find(sheetItem, "chip2")));
        QCOMPARE(textOf(find(sheetItem, "subLine")), QStringLiteral("in 30 min"));
        // Changing the day keeps the time already chosen, so the 14:35 from the chip moves to
        // tomorrow.
        QVERIFY(AppDriver::click(window, find(sheetItem, "day1")));
        Screens::save(window, name + QStringLiteral("_time_sheet_tomorrow"));
        QVERIFY(AppDriver::click(window, find(sheetItem, "confirmButton")));
        QTRY_VERIFY(done);
        // The optional is checked before the next line dereferences it.
        QVERIFY(result);
        // 14:05 plus 30 minutes, one day later. The comparison is exact, so the 30 seconds of kNow
        // must not be carried into the result.
        QCOMPARE(*result, (TripTime{false, QDateTime(kNow.date().addDays(1), QTime(14, 35))}));

        // Cancel gives nothing.
        done = false;
        // The plain date picker shares the sheet but has no side to choose, so its switch is
        // hidden. A failed check inside the continuation leaves just the lambda; done then stays
        // false and the final wait fails as well.
        auto again = pickDateTime(root, kNow).then([&](std::optional<QDateTime> r) {
            QVERIFY(!r);
            done = true;
        });
        QTRY_VERIFY(TimeSheets::instance()->openSheet());
        timeSheet = TimeSheets::instance()->openSheet();
        QTRY_VERIFY(timeSheet->property("opened").toBool());
        // Fetched again, since the earlier pointer belongs to the first sheet's content.
        sheetItem = qvariant_cast<QQuickItem*>(timeSheet->property("contentItem"));
        QVERIFY(!find(sheetItem, "sideSwitch")->isVisible());
        QCOMPARE(textOf(find(sheetItem, "confirmButton")), english ? QStringLiteral("Done") : QStringLiteral("Fertig"));
        QVERIFY(AppDriver::click(window, find(sheetItem, "cancelButton")));
        QTRY_VERIFY(done);
    }
};

// The moc output is included after it because classes with Q_OBJECT are defined in this source
// file, some of them in an unnamed namespace that no other file can reach.
QTEST_MAIN(TestComponentsGallery)
#include "test_components_gallery.moc"
