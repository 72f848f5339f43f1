// The ride screen as a user sees it, the whole application against the fake operator
// server and a fake tile server: opened from a departure chip of the station screen, a
// stop tapped as the exit, the rows kept over a tick and the feeds' loads, "Change
// destination" with folded stops, the map and back, "End ride"; then the same ride opened
// far down its long line with the caller's exit, which a pull leaves as the user changed it,
// and once more after it has arrived; and a ride that does not exist. Each opening scrolls
// its row of interest two rows below the top. Screenshots light and dark, German and English.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "api/efa_parse.h"
#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "data/station_repository.h"
#include "fake_server.h"
#include "fixtures.h"
#include "screen_tiles.h"
#include "monitor_answers.h"
#include "services/monitor_feed.h"
#include "screenshot.h"
#include "virtual_clock.h"
#include "widgets/hover_tip.h"
#include "widgets/snack_host.h"
#include "widgets/map/map_layers.h"
#include "widgets/navigator.h"

namespace {

constexpr int kStephansplatz = 60201234;
constexpr int kBoardIndex = 5;
constexpr int kStops = 30;
const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
const QString kDm = QStringLiteral("/ogd_routing/XML_DM_REQUEST");

QCoro::Task<std::shared_ptr<const StationRepository>> fewStations() {
    const QByteArray json = R"({
      "generated": "test",
      "lines": {"U1": ["metro", "E20A16", "FFFFFF"], "U3": ["metro", "EE7D00", "FFFFFF"], "1A": ["bus", "0A295D", "FFFFFF"],
                "2A": ["bus", "0A295D", "FFFFFF"], "3A": ["bus", "0A295D", "FFFFFF"], "N25": ["night", "0A295D", "FFFFFF"],
                "N38": ["night", "0A295D", "FFFFFF"], "N75": ["night", "0A295D", "FFFFFF"], "N6": ["night", "0A295D", "FFFFFF"],
                "N29": ["night", "0A295D", "FFFFFF"], "N31": ["night", "0A295D", "FFFFFF"], "N36": ["night", "0A295D", "FFFFFF"],
                "N41": ["night", "0A295D", "FFFFFF"], "N43": ["night", "0A295D", "FFFFFF"], "N46": ["night", "0A295D", "FFFFFF"],
                "N49": ["night", "0A295D", "FFFFFF"], "N60": ["night", "0A295D", "FFFFFF"], "N62": ["night", "0A295D", "FFFFFF"]},
      "stations": [[60201234, "Stephansplatz", 48.2085, 16.3725,
                    ["U1", "U3", "1A", "2A", "3A", "N25", "N38", "N75", "N6", "N29", "N31", "N36", "N41", "N43", "N46", "N49", "N60", "N62"]]],
      "routes": {}
    })";
    co_return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, nullptr);
}

int divaAt(int i) { return i == kBoardIndex ? kStephansplatz : 60209001 + i; }
QString nameAt(int i) { return i == kBoardIndex ? QStringLiteral("Stephansplatz") : QStringLiteral("Halt %1").arg(i); }

// The planner's board from a little before the asked minute: the U1 through 18 stops two
// minutes apart, leaving Stephansplatz (stop 5) every four minutes from the start, as the
// station board shows it; every stop with its position. The planner is asked two minutes
// early, so the run nearest the asked departure must be picked, not the first one.
QJsonObject departureAt(const QDateTime& at) {
    auto seq = [&](int i) {
        const QString stamp = at.addSecs((i - kBoardIndex) * 120).toString(QStringLiteral("yyyyMMdd HH:mm"));
        const QString coords = QStringLiteral("%1,%2").arg(16.3725 + (i - kBoardIndex) * 0.002).arg(48.2085 + (i - kBoardIndex) * 0.0012);
        return QJsonObject{{"name", nameAt(i)},
                           {"ref", QJsonObject{{"id", QString::number(divaAt(i))}, {"coords", coords},
                                               {"arrDateTime", stamp}, {"depDateTime", stamp}}}};
    };
    QJsonArray before, after;
    for (int i = 0; i < kStops; ++i) {
        if (i < kBoardIndex) before.append(seq(i));
        if (i > kBoardIndex) after.append(seq(i));
    }
    const QDate day = at.date();
    const QTime time = at.time();
    return QJsonObject{
        {"stopID", QString::number(kStephansplatz)},
        {"nameWO", "Stephansplatz"},
        {"platformName", "1"},
        {"dateTime", QJsonObject{{"year", QString::number(day.year())}, {"month", QString::number(day.month())},
                                 {"day", QString::number(day.day())}, {"hour", QString::number(time.hour())},
                                 {"minute", QString::number(time.minute())}}},
        {"servingLine", QJsonObject{{"number", "U1"}, {"motType", "2"}, {"direction", "Wien Leopoldau"}}},
        {"prevStopSeq", QJsonObject{{"stopSeq", before}}},
        {"onwardStopSeq", after}};
}

QByteArray run(const FakeRequest& request) {
    const QDate day = QDate::fromString(request.value(QStringLiteral("itdDate")), QStringLiteral("yyyyMMdd"));
    const QDateTime asked(day, QTime::fromString(request.value(QStringLiteral("itdTime")), QStringLiteral("HHmm")));
    QJsonArray list;
    for (QDateTime at = AppDriver::kStart; at <= asked.addSecs(12 * 60); at = at.addSecs(4 * 60))
        if (at >= asked.addSecs(-4 * 60)) list.append(departureAt(at));
    return QJsonDocument(QJsonObject{{"departureList", QJsonObject{{"departure", list}}}}).toJson(QJsonDocument::Compact);
}

MonitorDeparture in(int minutes) { return {minutes, {}, {}, std::nullopt}; }

// A planned U1 leg as the planner gives it (the recorded answers' shape): times only at its
// ends, Praterstern to Taubstummengasse, the four stations between without; as the run the
// trip detail hands the ride, boarded `board`.
Journey plannedRun(const QDateTime& board) {
    const QList<Trip> trips =
        EfaParse::trips(QJsonDocument::fromJson(Fixtures::read("efa/trip-untimed-stops.json")).object());
    Journey run = trips.value(0).legs.value(0).asJourney().value_or(Journey());
    const qint64 shift = run.stops.isEmpty() ? 0 : run.stops.constFirst().departure.secsTo(board);
    for (JourneyStop& stop : run.stops) {
        if (stop.arrival.isValid()) stop.arrival = stop.arrival.addSecs(shift);
        if (stop.departure.isValid()) stop.departure = stop.departure.addSecs(shift);
    }
    return run;
}

QByteArray boards(const FakeRequest& request) {
    QList<MonitorBoard> out;
    for (const QString& id : request.values(QStringLiteral("diva"))) {
        if (id.toInt() == kStephansplatz)
            out.append({id, {{"U1", "Leopoldau", "H", "ptMetro", {in(0), in(4), in(8)}},
                             {"U3", "Ottakring", "H", "ptMetro", {in(3)}}}});
        else
            out.append({id, {{"13A", "Hauptbahnhof", "H", "ptBusCity", {in(4)}}}});
    }
    return monitorAnswer(out);
}

}  // namespace

class TestJourneyPage : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    ScreenTiles m_tiles;
    QQuickWindow* m_window = nullptr;
    bool m_holdRun = false;

    QQuickItem* item(const QString& name) { return m_driver.item(name); }
    bool click(const QString& name) { return m_driver.click(name); }
    void save(const QString& name) { QVERIFY(!m_driver.save(name).isNull()); }
    void saveSizes(const QString& name) { QVERIFY(m_driver.saveSizes(name)); }
    QObject* model() {
        QQuickItem* screen = item(QStringLiteral("journeyScreen"));
        return screen ? screen->property("model").value<QObject*>() : nullptr;
    }
    QString cardLabel() {
        QQuickItem* label = item(QStringLiteral("cardLabel"));
        return label ? label->property("text").toString() : QString();
    }
    bool advanceTo(const QDateTime& t) {
        return m_driver.advanceUntil([&] { return m_driver.clock().nowMs() >= t.toMSecsSinceEpoch(); },
                                     AppDriver::kStart.msecsTo(t) + 5000, 5000);
    }
    QDateTime now() { return QDateTime::fromMSecsSinceEpoch(m_driver.clock().nowMs()); }
    // Where stop `index`'s row starts below the top of the list's view.
    qreal rowTop(int index) {
        QQuickItem* list = item(QStringLiteral("rideStopList"));
        QQuickItem* row = item(QStringLiteral("stopRow%1").arg(index));
        return list && row ? row->mapToItem(list, QPointF(0, 0)).y() : -1e9;
    }
    // The first scroll has put stop `index` two rows below the top of the list, at once.
    void firstScrollShows(int index) {
        QVERIFY(m_driver.waitForItem(QStringLiteral("stopRow%1").arg(index)));
        QVERIFY2(AppDriver::waitFor([&] { return qAbs(rowTop(index) - 2 * 62) < 1.5; }),
                 qPrintable(QStringLiteral("stop %1 at %2").arg(index).arg(rowTop(index))));
        // Once: the list stays where it was put.
        QTest::qWait(100);
        QVERIFY(qAbs(rowTop(index) - 2 * 62) < 1.5);
    }
    void openRide(const QDateTime& planned, const QVariantMap& options = {}) {
        QVERIFY(QMetaObject::invokeMethod(m_window, "openJourney", Q_ARG(QVariant, kStephansplatz),
                                          Q_ARG(QVariant, QStringLiteral("U1")), Q_ARG(QVariant, planned),
                                          Q_ARG(QVariant, QStringLiteral("Leopoldau")), Q_ARG(QVariant, options)));
    }
    void closeRide() {
        const int depth = m_driver.depth();
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_driver.depth(), depth - 1);
        QVERIFY(m_driver.waitSettled());
    }
    void pull() {
        QVERIFY(m_driver.pressKey(Qt::Key_F5));
        QVERIFY(model()->property("refreshing").toBool());
        // The line feed's reload waits for its turn in the realtime client's budget.
        QVERIFY(m_driver.advanceUntil([&] { return !model()->property("refreshing").toBool(); }, 20'000));
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QVERIFY(m_tiles.start());
        m_driver.setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == kMonitor) return FakeResponse::json(boards(r));
            if (r.path == kDm) return m_holdRun ? FakeResponse::hold() : FakeResponse::json(run(r));
            return std::nullopt;
        });
    }
    void init() {
        QVERIFY(m_tiles.begin());
    }
    void cleanup() {
        m_driver.stop();
        m_tiles.end();
        m_window = nullptr;
    }

    // The ride's map keeps its markers: a tick and the feeds' loads build none anew.
    void mapKeepsItsMarkers() {
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.loadRepository = [] { return fewStations(); };
        QVERIFY(m_driver.start(QStringLiteral("light"), QStringLiteral("de"), options));
        m_window = m_driver.window();
        QVERIFY(QMetaObject::invokeMethod(m_window, "openJourney", Q_ARG(QVariant, kStephansplatz),
                                          Q_ARG(QVariant, QStringLiteral("U1")), Q_ARG(QVariant, AppDriver::kStart.addSecs(4 * 60)),
                                          Q_ARG(QVariant, QStringLiteral("Leopoldau")), Q_ARG(QVariant, QVariantMap())));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stopRow8")));
        QVERIFY(m_driver.waitSettled());
        QVERIFY(click(QStringLiteral("viewToggle")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("rideMapView")));
        auto* loader = qobject_cast<QQuickItem*>(m_driver.anyItem(QStringLiteral("riddenMarker")));
        QVERIFY(loader);
        QTRY_VERIFY(loader->property("item").value<QObject*>());
        QObject* ridden = loader->property("item").value<QObject*>();
        const QString stops = QStringLiteral("rideStopMarker");
        const qsizetype circles = m_driver.allItems(stops).size();
        QVERIFY(circles >= kStops - 1);  // every stop but the exit, which has its flag
        const int requests = m_driver.server().requestCount();
        QCOMPARE(m_driver.itemsBuiltDuring(stops, [&] {
            // The next poll with its answer, and a tick (15 s).
            QVERIFY(m_driver.advanceUntil([&] { return m_driver.server().requestCount() > requests; }, 30'000));
            (void)m_driver.advanceUntil([] { return false; }, 15'000);
        }), 0);
        QCOMPARE(m_driver.allItems(stops).size(), circles);
        QCOMPARE(loader->property("item").value<QObject*>(), ridden);
    }

    // A ride from a planned trip whose leg times only its ends: every station of the leg is a
    // row, the four between without a time, and the stops left count them. The rows stay as
    // they are over a tick and the line feed's load.
    void plannedLeg_data() { Screens::addLooks(); }
    void plannedLeg() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("ride_planned_leg_%1_%2_").arg(mode, language);
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.loadRepository = [] { return fewStations(); };
        QVERIFY(m_driver.start(mode, language, options));
        m_window = m_driver.window();
        const QDateTime board = AppDriver::kStart.addSecs(4 * 60);
        const Journey run = plannedRun(board);
        QCOMPARE(run.stops.size(), 6);
        QVERIFY(QMetaObject::invokeMethod(
            m_window, "openJourney", Q_ARG(QVariant, 60201040), Q_ARG(QVariant, QStringLiteral("U1")),
            Q_ARG(QVariant, board), Q_ARG(QVariant, QStringLiteral("Oberlaa")),
            Q_ARG(QVariant, QVariantMap({{QStringLiteral("destinationDiva"), 60201295},
                                         {QStringLiteral("fallback"), QVariant::fromValue(run)}}))));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stopRow5")));
        QVERIFY(m_driver.waitSettled());
        const auto rowText = [&](int i, const char* name) {
            QQuickItem* row = item(QStringLiteral("stopRow%1").arg(i));
            QQuickItem* label = row ? AppDriver::find(row, QString::fromLatin1(name)) : nullptr;
            return label && label->isVisible() ? label->property("text").toString() : QString();
        };
        QStringList names, times;
        for (int i = 0; i < 6; ++i) {
            names << rowText(i, "rowName");
            times << rowText(i, "rowTime");
        }
        QCOMPARE(names, (QStringList{"Praterstern", "Nestroyplatz", "Schwedenplatz", "Stephansplatz", "Karlsplatz",
                                     "Taubstummengasse"}));
        QCOMPARE(times.at(0), board.toString(QStringLiteral("HH:mm")));
        QCOMPARE(times.mid(1, 4), (QStringList{"", "", "", ""}));
        QCOMPARE(times.at(5), board.addSecs(600).toString(QStringLiteral("HH:mm")));
        QVERIFY(model()->property("hasExit").toBool());

        // Riding, a minute after boarding: five stops to go.
        QVERIFY(advanceTo(board.addSecs(60)));
        QTRY_COMPARE(cardLabel(), english ? QStringLiteral("GET OFF IN") : QStringLiteral("AUSSTEIGEN IN"));
        const QString detail = item(QStringLiteral("cardDetail"))->property("text").toString();
        QVERIFY2(detail.endsWith(english ? QStringLiteral("5 stops left") : QStringLiteral("noch 5 Halte")),
                 qPrintable(detail));
        QTest::qWait(900);
        save(prefix + QStringLiteral("riding"));

        // Over a tick and the line feed's next load the rows stay.
        auto* lineFeed = model()->property("lineFeed").value<MonitorFeed*>();
        const QDateTime loaded = lineFeed->updatedAt();
        QCOMPARE(m_driver.itemsBuiltDuring(QStringLiteral("stopRow*"), [&] {
            QVERIFY(advanceTo(now().addSecs(16)));
            QTRY_VERIFY(lineFeed->updatedAt() > loaded);
        }), 0);
        QCOMPARE(rowText(2, "rowTime"), QString());
    }

    void ride_data() { Screens::addLooks(); }
    void ride() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("ride_%1_%2_").arg(mode, language);
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.loadRepository = [] { return fewStations(); };
        QVERIFY(m_driver.start(mode, language, options));
        m_window = m_driver.window();

        // From a departure chip of the station screen; the run loads while the page shows.
        Navigator::instance()->openStation(*m_driver.app()->scope()->repository()->byDiva(kStephansplatz));
        QVERIFY(m_driver.waitForItem(QStringLiteral("directionCard0")));
        QVERIFY(m_driver.waitSettled());
        m_holdRun = true;
        // The card's chip strip makes its chips as it lays out, which may come a frame after
        // the card.
        QQuickItem* chip = nullptr;
        QVERIFY(AppDriver::waitFor([&] {
            QQuickItem* card = item(QStringLiteral("directionCard0"));
            return card && (chip = AppDriver::find(card, QStringLiteral("timeChip1"), true)) != nullptr;
        }));
        QVERIFY(m_driver.click(chip));
        QVERIFY(m_driver.waitForItem(QStringLiteral("rideLoading")));
        QVERIFY(m_driver.waitSettled());
        QVERIFY(AppDriver::waitFor([&] { return m_driver.server().heldCount() > 0; }));
        save(prefix + QStringLiteral("loading"));
        m_holdRun = false;
        FakeRequest held;
        for (const FakeRequest& r : m_driver.server().requests())
            if (r.path == kDm) held = r;
        m_driver.server().releaseHeld(FakeResponse::json(run(held)));

        // Approaching: the boarding stop two rows below the top, three stops before it, the
        // earlier ones folded.
        firstScrollShows(kBoardIndex);
        QCOMPARE(cardLabel(), english ? QStringLiteral("DEPARTS IN") : QStringLiteral("ABFAHRT IN"));
        QVERIFY(item(QStringLiteral("foldTile")));
        QVERIFY(!item(QStringLiteral("stopRow1")));
        QVERIFY(!item(QStringLiteral("rideActions")));
        QTest::qWait(300);
        save(prefix + QStringLiteral("approaching"));

        // The boarding row's other lines end before its platform at every width, and fade
        // out where they are cut. Scrolled by a drag, the strip stays over a tick and the
        // feeds' loads, its badges kept.
        QQuickItem* boardRow = item(QStringLiteral("stopRow%1").arg(kBoardIndex));
        QQuickItem* strip = AppDriver::find(boardRow, QStringLiteral("otherLines"), true);
        QQuickItem* platform = AppDriver::find(boardRow, QStringLiteral("rowPlatform"), true);
        QVERIFY(strip && platform);
        QCOMPARE(platform->property("text").toString(), english ? QStringLiteral("Platform 1") : QStringLiteral("Steig 1"));
        const auto stripEndsBeforePlatform = [&] {
            const qreal end = strip->mapToScene(QPointF(strip->width(), 0)).x();
            const qreal letters = platform->mapRectToScene(HoverTip::drawnRect(platform)).left();
            return end <= letters;
        };
        QVERIFY(stripEndsBeforePlatform());
        QVERIFY(AppDriver::find(strip, QStringLiteral("badgeStripEndFade"), true));
        auto* flick = AppDriver::find(strip, QStringLiteral("badgeStripFlick"));
        QVERIFY(flick && flick->property("contentWidth").toReal() > flick->width());
        const int rideDepth = m_driver.depth();
        QVERIFY(m_driver.touchDrag(strip, QPoint(-30, 0)));
        QTRY_VERIFY(flick->property("contentX").toReal() > 0);
        QTRY_VERIFY(!flick->property("moving").toBool());
        const qreal stripX = flick->property("contentX").toReal();
        const int loads = m_driver.server().requestCount(kMonitor);
        QCOMPARE(m_driver.itemsBuiltDuring(QStringLiteral("otherLineBadge"), [&] {
            QVERIFY(advanceTo(now().addSecs(16)));
            QVERIFY(m_driver.advanceUntil([&] { return m_driver.server().requestCount(kMonitor) > loads; }, 15'000));
        }), 0);
        QCOMPARE(flick->property("contentX").toReal(), stripX);
        QCOMPARE(m_driver.depth(), rideDepth);
        // A mouse drag sideways from anywhere on the strip, its upper half as its lower,
        // moves the strip and opens nothing; a click on the row beside it opens the station.
        const auto stripTakesMouseDrags = [&] {
            for (const qreal down : {0.1, 0.3, 0.5, 0.7, 0.9}) {
                const qreal before = flick->property("contentX").toReal();
                const int by = before > 20 ? 30 : -30;
                QVERIFY(m_driver.drag(strip, QPoint(by, 0), {12, 16}, QPointF(strip->width() / 2, strip->height() * down)));
                QTest::qWait(100);
                QVERIFY2(qAbs(flick->property("contentX").toReal() - before) >= 20,
                         qPrintable(QStringLiteral("a drag at %1 of the strip's height moved it by %2")
                                        .arg(down).arg(flick->property("contentX").toReal() - before)));
                QVERIFY2(m_driver.depth() == rideDepth && m_driver.settled(),
                         qPrintable(QStringLiteral("a drag at %1 of the strip's height opened a page").arg(down)));
            }
            QVERIFY(m_driver.click(AppDriver::find(boardRow, QStringLiteral("rowTime"), true)));
            QTRY_VERIFY(item(QStringLiteral("stationScreen")));
            QVERIFY(m_driver.waitSettled());
            QCOMPARE(m_driver.depth(), rideDepth + 1);
            QTest::keyClick(m_window, Qt::Key_Escape);
            QTRY_COMPARE(m_driver.depth(), rideDepth);
            QVERIFY(m_driver.waitSettled());
        };
        stripTakesMouseDrags();
        if (QTest::currentTestFailed()) return;
        m_window->resize(Screens::kWideWidth, Screens::kWideHeight);
        QTRY_COMPARE(m_window->width(), Screens::kWideWidth);
        QVERIFY(Screens::waitForFrame(m_window));
        QVERIFY(flick->property("contentWidth").toReal() > flick->width());
        QVERIFY(stripEndsBeforePlatform());
        stripTakesMouseDrags();
        if (QTest::currentTestFailed()) return;
        save(prefix + QStringLiteral("approaching_1280"));

        m_window->resize(Screens::kDefaultWidth, Screens::kDefaultHeight);
        QTRY_COMPARE(m_window->width(), Screens::kDefaultWidth);
        QVERIFY(Screens::waitForFrame(m_window));

        // A tap on a later stop makes it the exit.
        QVERIFY(click(QStringLiteral("stopRow8")));
        QTRY_VERIFY(model()->property("hasExit").toBool());
        QVERIFY(m_driver.waitForItem(QStringLiteral("rideActions")));
        QVERIFY(item(QStringLiteral("connectionsHeader")));

        // The chip's departure (the second U1, in four minutes) is the one ridden.
        const QDateTime board = AppDriver::kStart.addSecs(4 * 60);
        const QString subtitle = model()->property("subtitle").toString();
        QVERIFY2(subtitle.contains(QStringLiteral("Stephansplatz 14:09")), qPrintable(subtitle));

        // Riding: a minute after boarding.
        QVERIFY(advanceTo(board.addSecs(60)));
        QTRY_COMPARE(cardLabel(), english ? QStringLiteral("GET OFF IN") : QStringLiteral("AUSSTEIGEN IN"));
        QTest::qWait(900);
        saveSizes(prefix + QStringLiteral("riding_exit"));

        // The list where the user scrolled it, over a tick, the line feed's and the exit
        // feed's loads and the tracker's poll: no row, dot, badge, bar or connection is
        // built again, and the list stays put.
        auto* list = item(QStringLiteral("rideStopList"));
        QVERIFY(list);
        list->setProperty("contentY", 62);
        QVERIFY(item(QStringLiteral("connection")));
        QVERIFY(item(QStringLiteral("otherLineBadge")));
        auto* lineFeed = model()->property("lineFeed").value<MonitorFeed*>();
        auto* exitFeed = model()->property("exitFeed").value<MonitorFeed*>();
        const QDateTime lineLoaded = lineFeed->updatedAt();
        const QDateTime exitLoaded = exitFeed->updatedAt();
        const QStringList kept{QStringLiteral("stopRow6"), QStringLiteral("stopRow8"), QStringLiteral("otherLineBadge"),
                               QStringLiteral("cardSegment"), QStringLiteral("connection"), QStringLiteral("otherDot")};
        QMap<QString, int> built;
        std::function<void(int)> step = [&](int i) {
            if (i == kept.size()) {
                QVERIFY(advanceTo(now().addSecs(16)));
                QTRY_VERIFY(lineFeed->updatedAt() > lineLoaded && exitFeed->updatedAt() > exitLoaded);
                return;
            }
            built[kept.at(i)] = m_driver.itemsBuiltDuring(kept.at(i), [&] { step(i + 1); });
        };
        step(0);
        for (const QString& name : kept) QVERIFY2(built.value(name) == 0, qPrintable(name));
        QCOMPARE(list->property("contentY").toReal(), 62.0);

        // "Change destination" from the top of the list: the exit comes into view two rows
        // below the top, past the fold tile.
        list->setProperty("contentY", 4 * 62);
        QVERIFY(click(QStringLiteral("stopRow12")));
        QTRY_COMPARE(model()->property("exitDiva").toInt(), divaAt(12));
        // Its message floats above the bar of actions, which stays in reach.
        QQuickItem* snack = item(QStringLiteral("snackCard"));
        QVERIFY(snack && SnackHost::instance()->shown());
        QVERIFY(snack->mapToScene(QPointF(0, snack->height())).y() <= item(QStringLiteral("rideActions"))->mapToScene(QPointF(0, 0)).y());
        list->setProperty("contentY", 0);
        QVERIFY(click(QStringLiteral("changeExitButton")));
        QTRY_VERIFY_WITH_TIMEOUT(list->property("contentY").toReal() > 0, 2000);
        // The scroll animates in real time, which a loaded machine stretches: it ends there.
        QVERIFY2(AppDriver::waitFor([&] { return qAbs(rowTop(12) - 2 * 62) < 1.5; }),
                 qPrintable(QString::number(rowTop(12))));
        QTest::qWait(100);
        QQuickItem* exitRow = item(QStringLiteral("stopRow12"));
        const qreal top = rowTop(12);
        QVERIFY2(top >= 0 && top + exitRow->height() <= list->height(), qPrintable(QString::number(top)));
        QVERIFY2(qAbs(top - 2 * 62) < 1.5, qPrintable(QString::number(top)));

        // Get off soon: 90 s before the exit.
        const QDateTime exitAt = board.addSecs((12 - kBoardIndex) * 120);
        QVERIFY(advanceTo(exitAt.addSecs(-90)));
        QTRY_COMPARE(cardLabel(), english ? QStringLiteral("GET OFF SOON") : QStringLiteral("GLEICH AUSSTEIGEN"));
        QTest::qWait(900);
        save(prefix + QStringLiteral("get_off_soon"));

        // The map and back.
        QVERIFY(click(QStringLiteral("viewToggle")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("rideMapView")));
        auto* tiles = item(QStringLiteral("rideMapView"))->findChild<TileLayer*>();
        QVERIFY(tiles);
        QVERIFY(AppDriver::waitFor([&] { return tiles->readyCount() >= 4 && tiles->wanted().isEmpty(); }, 15000));
        m_driver.advance(TileLayer::kFadeMs + 20);
        QVERIFY(item(QStringLiteral("riddenMarker")));
        QVERIFY(!item(QStringLiteral("noMapData")));
        // A stop's marker names the stop while the pointer rests on it.
        QQuickItem* stop = nullptr;
        for (QQuickItem* marker : item(QStringLiteral("rideMarkers"))->childItems())
            if (marker->objectName() == QLatin1String("rideStopMarker") && marker->isVisible() &&
                marker->property("modelData").toMap().value(QStringLiteral("name")) == nameAt(9))
                stop = marker;
        QVERIFY(stop);
        QTest::mouseMove(m_window, stop->mapToScene(QPointF(stop->width() / 2, stop->height() / 2)).toPoint());
        QTRY_VERIFY(item(QStringLiteral("hoverTipText")));
        QCOMPARE(item(QStringLiteral("hoverTipText"))->property("text").toString(), nameAt(9));
        QTest::qWait(700);
        saveSizes(prefix + QStringLiteral("map"));
        QTest::mouseMove(m_window, QPoint(5, m_window->height() / 2));
        QVERIFY(click(QStringLiteral("viewToggle")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("rideStopList")));

        // "End ride" closes the screen.
        const int depth = m_driver.depth();
        QVERIFY(click(QStringLiteral("endRideButton")));
        QTRY_COMPARE(m_driver.depth(), depth - 1);
        QVERIFY(m_driver.waitSettled());

        // Opened far down the line with the caller's exit: the vehicle's stop two rows below
        // the top. A tapped exit survives a pull, and so does its removal.
        const QDateTime planned = board;
        QVERIFY(advanceTo(board.addSecs((15 - kBoardIndex) * 120 + 60)));
        openRide(planned, {{QStringLiteral("destinationDiva"), divaAt(25)}});
        QVERIFY(m_driver.waitSettled());
        firstScrollShows(15);
        QTRY_COMPARE(model()->property("exitDiva").toInt(), divaAt(25));
        QCOMPARE(cardLabel(), english ? QStringLiteral("GET OFF IN") : QStringLiteral("AUSSTEIGEN IN"));
        // The progress bars stand at their values as they are shown and follow a resize at
        // once: only a change of a value animates.
        const auto barsAtTheirValues = [&] {
            const QList<QQuickItem*> fills = m_driver.allItems(QStringLiteral("cardSegmentFill"));
            return fills.size() == 25 - kBoardIndex && std::all_of(fills.begin(), fills.end(), [](QQuickItem* fill) {
                const QQuickItem* bar = fill->parentItem();
                return qAbs(fill->width() - bar->width() * bar->property("fill").toReal()) < 0.5;
            });
        };
        QVERIFY(barsAtTheirValues());
        QQuickItem* firstBar = m_driver.allItems(QStringLiteral("cardSegmentFill")).first()->parentItem();
        QVERIFY(firstBar->property("fill").toReal() == 1 && firstBar->width() > 0);
        const qreal barWidth = firstBar->width();
        const int width = m_window->width();
        m_window->setWidth(width - 60);
        QVERIFY(AppDriver::waitFor([&] { return firstBar->width() < barWidth; }));
        QVERIFY(barsAtTheirValues());
        m_window->setWidth(width);
        QVERIFY(AppDriver::waitFor([&] { return firstBar->width() == barWidth; }));
        QVERIFY(barsAtTheirValues());
        QTest::qWait(900);
        save(prefix + QStringLiteral("riding_far"));
        QVERIFY(click(QStringLiteral("stopRow18")));
        QTRY_COMPARE(model()->property("exitDiva").toInt(), divaAt(18));
        pull();
        QCOMPARE(model()->property("exitDiva").toInt(), divaAt(18));
        QVERIFY(item(QStringLiteral("rideActions")));
        QVERIFY(click(QStringLiteral("stopRow18")));
        QTRY_VERIFY(!model()->property("hasExit").toBool());
        QTRY_VERIFY(!item(QStringLiteral("rideActions")));
        pull();
        QVERIFY(!model()->property("hasExit").toBool());
        QVERIFY(!item(QStringLiteral("rideActions")));
        QVERIFY(!item(QStringLiteral("connectionsHeader")));
        closeRide();

        // Opened after arriving at the caller's exit: the exit two rows below the top.
        QVERIFY(advanceTo(board.addSecs((20 - kBoardIndex) * 120 + 30)));
        openRide(planned, {{QStringLiteral("destinationDiva"), divaAt(20)}});
        QVERIFY(m_driver.waitSettled());
        firstScrollShows(20);
        QTRY_COMPARE(cardLabel(), english ? QStringLiteral("ARRIVED") : QStringLiteral("ANGEKOMMEN"));
        QVERIFY(!item(QStringLiteral("rideActions")));
        QTest::qWait(900);
        save(prefix + QStringLiteral("arrived"));
        closeRide();

        // A ride the planner does not know.
        QVERIFY(QMetaObject::invokeMethod(m_window, "openJourney", Q_ARG(QVariant, kStephansplatz),
                                          Q_ARG(QVariant, QStringLiteral("U3")), Q_ARG(QVariant, planned),
                                          Q_ARG(QVariant, QStringLiteral("Ottakring")), Q_ARG(QVariant, QVariantMap())));
        QVERIFY(m_driver.waitForItem(QStringLiteral("rideError")));
        QVERIFY(m_driver.waitSettled());
        save(prefix + QStringLiteral("not_found"));
    }
};

QTEST_MAIN(TestJourneyPage)
#include "test_journey_page.moc"
