// The station screen without QML: its direction cards at a clock time, the line filter,
// the timetable loads against the fake planner server, the nearby options, the widget-pin
// sheet, and the view-model's feed, modes and route shortcuts on the virtual clock.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <QCoro/QCoroSignal>

#include "api/api_exception.h"
#include "api/efa_api.h"
#include "api/http.h"
#include "api/realtime_api.h"
#include "data/station_repository.h"
#include "data/train_timetable.h"
#include "fake_position_source.h"
#include "fake_server.h"
#include "fixtures.h"
#include "json_edit.h"
#include "l10n/l10n.h"
#include "monitor_answers.h"
#include "screens/station/nearby_options.h"
#include "screens/station/pin_sheet.h"
#include "screens/station/station_board.h"
#include "screens/station/station_schedule.h"
#include "screens/station/station_screen.h"
#include "services/app_lifecycle.h"
#include "services/clock.h"
#include "services/departure_service.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "services/monitor_feed.h"
#include "services/planner_controller.h"
#include "services/preference_store.h"
#include "services/shell_controller.h"
#include "task_outcome.h"
#include "virtual_clock.h"
#include "wait.h"
#include "widgets/navigator.h"
#include "widgets/snack_host.h"
#include "widgets/station_card.h"
#include "widgets/time_sheet.h"

using namespace StationBoard;

namespace {

const QString kBoardPath = QStringLiteral("/ogd_routing/XML_DM_REQUEST");
const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
// The virtual clock's start in every test. Expected clock texts follow from it, such as 15:15 for
// a departure 75 minutes ahead.
const QDateTime kNow(QDate(2025, 3, 4), QTime(14, 0));

// lateSecs moves the estimate away from the planned time. Zero means on time with an estimate,
// which differs from no value, where the departure counts as timetable data only.
Departure dep(const QString& line, LineKind kind, qint64 inSecs, std::optional<qint64> lateSecs = {},
              const QString& towards = QStringLiteral("Leopoldau")) {
    Departure d;
    d.line = line;
    d.kind = kind;
    d.towards = towards;
    d.planned = kNow.addSecs(inSecs);
    if (lateSecs) {
        d.real = d.planned.addSecs(*lateSecs);
        d.realtime = true;
    }
    return d;
}

LineDepartures group(const QString& line, LineKind kind, QList<Departure> departures,
                     const QString& towards = QStringLiteral("Leopoldau")) {
    LineDepartures g;
    g.line = line;
    g.kind = kind;
    g.towards = towards;
    g.direction = QStringLiteral("H");
    g.departures = std::move(departures);
    return g;
}

// A group with one departure two minutes ahead, enough for the filter tests, which look at name
// and kind alone.
LineDeparturesPtr ptr(const QString& line, LineKind kind) {
    return std::make_shared<const LineDepartures>(group(line, kind, {dep(line, kind, 120)}));
}

// A planner departure board: one row per (line, minutes after `from`, delay minutes or none).
struct BoardRow {
    QString line;
    int minutes;
    // No value leaves realDateTime out of the row; 0 writes an estimate equal to the planned time.
    std::optional<int> late;
    QString platform;
};
QByteArray plannerBoard(const QDateTime& from, const QList<BoardRow>& rows) {
    // The stamp ends at the minute and drops seconds, so from has to lie on a full minute for the
    // times to come back unchanged.
    auto stamp = [](const QDateTime& t) {
        return QJsonObject{{"year", QString::number(t.date().year())},   {"month", QString::number(t.date().month())},
                           {"day", QString::number(t.date().day())},     {"hour", QString::number(t.time().hour())},
                           {"minute", QString::number(t.time().minute())}};
    };
    QJsonArray list;
    for (const BoardRow& r : rows) {
        const QDateTime planned = from.addSecs(r.minutes * 60);
        QJsonObject o{{"dateTime", stamp(planned)},
                      {"platformName", r.platform},
                      {"servingLine", QJsonObject{{"number", r.line}, {"symbol", r.line}, {"motType", "4"}, {"direction", "Ende"}}}};
        if (r.late) o["realDateTime"] = stamp(planned.addSecs(*r.late * 60));
        list.append(o);
    }
    return QJsonDocument(QJsonObject{{"departureList", list}}).toJson(QJsonDocument::Compact);
}

// The first row leaves at minute 0, so the last one leaves at (count - 1) * stepMinutes: 60 rows
// end at minute 59.
QList<BoardRow> trams(int count, int stepMinutes = 1) {
    QList<BoardRow> out;
    for (int i = 0; i < count; ++i) out.append({QStringLiteral("2"), i * stepMinutes, std::nullopt, {}});
    return out;
}

Departure railAt(const QDateTime& t, const QString& line = QStringLiteral("REX1")) {
    Departure d;
    d.line = line;
    d.kind = LineKind::train;
    d.towards = QStringLiteral("Wiener Neustadt");
    d.planned = t;
    d.tripName = line + QStringLiteral(" 2301");
    return d;
}

// What a list model signalled: "+inserted -removed >moved ~changed !reset".
struct ModelSignals {
    // Counting starts at construction, so build it after the model has its first content;
    // otherwise the initial inserts are counted as well.
    explicit ModelSignals(QAbstractItemModel* model)
        : inserted(model, &QAbstractItemModel::rowsInserted), removed(model, &QAbstractItemModel::rowsRemoved),
          moved(model, &QAbstractItemModel::rowsMoved), changed(model, &QAbstractItemModel::dataChanged),
          reset(model, &QAbstractItemModel::modelReset) {}
    QString summary() const {
        return QStringLiteral("+%1 -%2 >%3 ~%4 !%5")
            .arg(inserted.size())
            .arg(removed.size())
            .arg(moved.size())
            .arg(changed.size())
            .arg(reset.size());
    }
    void clear() {
        for (QSignalSpy* spy : {&inserted, &removed, &moved, &changed, &reset}) spy->clear();
    }
    QSignalSpy inserted, removed, moved, changed, reset;
};

// A time sheet's answer, awaited as the station screen awaits the real sheet's.
QCoro::Task<std::optional<QDateTime>> answerOf(TimeSheetModel* sheet) {
    // Suspends until the sheet's first finished signal and unpacks its three arguments in the
    // order in which the signal declares them.
    const auto [confirmed, arrival, time] = co_await qCoro(sheet, &TimeSheetModel::finished);
    Q_UNUSED(arrival);
    // Closing the sheet without confirming turns into no value, whatever time the signal carried.
    if (!confirmed) co_return std::nullopt;
    co_return time;
}

Station station(int diva, const QString& name, double lat, double lon, QStringList lines) {
    Station s;
    s.diva = diva;
    s.name = name;
    s.lat = lat;
    s.lon = lon;
    s.lines = std::move(lines);
    return s;
}

}  // namespace

// init() builds the services anew for each test and each data row, and cleanup() takes them down.
// They refer to each other by raw pointer: both APIs to the client, the departure service to the
// realtime API, the favourites to the preferences. That fixes the order of building and the
// reverse order of destruction.
class TestStationScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualClock> m_clock;
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<EfaApi> m_efa;
    std::unique_ptr<RealtimeApi> m_realtime;
    std::unique_ptr<DepartureService> m_departures;
    // Lives as long as the test object, unlike the services, so init() has to remove the
    // preference file that an earlier test left in it.
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FavoritesStore> m_favorites;

    // Counts since the server was built in init(). Tests compare it with an earlier reading to
    // prove that a request was made or was not made.
    int boardRequests() const { return m_server->requestCount(kBoardPath); }
    int monitorRequests() const { return m_server->requestCount(kMonitor); }
    bool settle(StationSchedule& s) { return waitFor([&] { return !s.loading(); }); }
    // Moves virtual time in steps, letting replies arrive, until `pred` holds.
    bool drive(const std::function<bool()>& pred, qint64 maxMs, qint64 stepMs = 250) {
        // Each round first gives network replies a short real wait and then moves the virtual
        // clock. With maxMs 5000 and steps of 250 that is 20 moves and 21 rounds of checking, the
        // first of them before the clock has moved at all.
        for (qint64 moved = 0;; moved += stepMs) {
            waitFor([&] { return pred(); }, 200);
            if (pred()) return true;
            // Checked after pred, so the state reached by the last step is still examined.
            if (moved >= maxMs) return false;
            m_clock->clock.advance(stepMs);
        }
    }

private slots:
    void init() {
        useLanguage(QStringLiteral("de"));
        // The lifecycle object is process-wide. Setting it to a visible window and an active
        // application keeps a state left by another test out of this one.
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        AppLifecycle::instance().setApplicationState(Qt::ApplicationActive);
        // Installed before the objects that read the time, and removed last in cleanup().
        m_clock = std::make_unique<ScopedVirtualClock>(kNow);
        m_server = std::make_unique<FakeOperatorServer>();
        // Has to succeed before baseUrl() is handed to the two APIs below.
        QVERIFY(m_server->listen());
        m_client = std::make_unique<JsonClient>();
        m_efa = std::make_unique<EfaApi>(m_client.get(), m_server->baseUrl());
        m_realtime = std::make_unique<RealtimeApi>(m_client.get(), m_server->baseUrl());
        m_departures = std::make_unique<DepartureService>(m_realtime.get(), nullptr);
        // Without this, pins and favourites saved by one test would be loaded by the next.
        QFile::remove(m_dir.filePath("p.json"));
        m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath("p.json"));
        // The stored values are read before the favourites store is built on top of them.
        m_prefs->load();
        m_favorites = std::make_unique<FavoritesStore>(m_prefs.get());
    }
    void cleanup() {
        // Reverse order of init(): each object goes before the one it points to, and the virtual
        // clock goes last.
        m_favorites.reset();
        m_prefs.reset();
        m_departures.reset();
        m_realtime.reset();
        m_efa.reset();
        m_client.reset();
        m_server.reset();
        m_clock.reset();
    }

    // ---- direction card

    void cardKeepsRecentDeparturesAndAtMostEight() {
        // Ten departures: the one 31 s past is dropped as too old, and of the remaining nine the
        // cap of eight cuts the last, at 480 s.
        const LineDepartures g = group("13A", LineKind::bus,
                                       {dep("13A", LineKind::bus, -31), dep("13A", LineKind::bus, -29), dep("13A", LineKind::bus, 60),
                                        dep("13A", LineKind::bus, 120), dep("13A", LineKind::bus, 180), dep("13A", LineKind::bus, 240),
                                        dep("13A", LineKind::bus, 300), dep("13A", LineKind::bus, 360), dep("13A", LineKind::bus, 420),
                                        dep("13A", LineKind::bus, 480)});
        const DirectionCard card = directionCard(g, kNow);
        QCOMPARE(card.chips.size(), 8);
        QCOMPARE(card.chips.first().departure.planned, kNow.addSecs(-29));  // 29 s past stays first
        QVERIFY(card.chips.first().first);
        QVERIFY(!card.chips.at(1).first);
        // The countdown belongs to the first chip, which is the departure 29 s past and still
        // reads as "now".
        QCOMPARE(card.countdown, Countdown::now);

        // Exactly 30 s past is already gone, so the limit itself is excluded. A card without chips
        // has no countdown and asks for no wake-up.
        const DirectionCard gone = directionCard(group("13A", LineKind::bus, {dep("13A", LineKind::bus, -30)}), kNow);
        QVERIFY(gone.chips.isEmpty());
        QCOMPARE(gone.countdown, Countdown::none);
        QVERIFY(!gone.wake);
    }

    void cardCountdown_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("inSecs");
        // Delay in seconds. The value -1 stands for "no estimate", because 0 already means an
        // estimate that is on time.
        QTest::addColumn<int>("late");  // -1: no estimate
        QTest::addColumn<int>("countdown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        // A bus reads "now" at 40 s, while the metro in the next row still shows "<1" at 50 s.
        QTest::newRow("bus 40 s: now") << int(LineKind::bus) << 40 << -1 << int(Countdown::now) << "jetzt" << int(Tone::green);
        // Planned for this very moment with a delay of 50 s, so the estimate alone sets the
        // countdown.
        QTest::newRow("metro 50 s, not yet arriving") << int(LineKind::metro) << 0 << 50 << int(Countdown::underMinute) << "<1" << int(Tone::green);
        // 30 s lies inside the 35 s before the estimate in which a live metro counts as arriving.
        QTest::newRow("metro 30 s: arriving") << int(LineKind::metro) << 0 << 30 << int(Countdown::now) << "jetzt" << int(Tone::green);
        // 75 minutes after 14:00 is 15:15: so far ahead, the card shows the time of day instead of
        // minutes.
        QTest::newRow("75 min: clock time") << int(LineKind::tram) << 75 * 60 << -1 << int(Countdown::clock) << "15:15" << int(Tone::normal);
        // Planned in 5 minutes plus 1 minute of delay gives "6"; one minute late does not change
        // the colour yet.
        QTest::newRow("delay 1: normal") << int(LineKind::tram) << 5 * 60 << 60 << int(Countdown::minutes) << "6" << int(Tone::normal);
        QTest::newRow("delay 2: amber") << int(LineKind::tram) << 5 * 60 << 120 << int(Countdown::minutes) << "7" << int(Tone::amber);
        // Planned 60 s ago and 150 s late leaves 90 s, shown as "1". The delay alone would make it
        // amber, but the departure is so near that green wins.
        QTest::newRow("delay 2 within a minute: green") << int(LineKind::tram) << -60 << 150 << int(Countdown::minutes) << "1" << int(Tone::green);
    }
    void cardCountdown() {
        QFETCH(int, kind);
        QFETCH(int, inSecs);
        QFETCH(int, late);
        QFETCH(int, countdown);
        QFETCH(QString, text);
        QFETCH(int, tone);
        const LineKind k = LineKind(kind);
        Departure d = dep("X", k, inSecs, late < 0 ? std::optional<qint64>() : std::optional<qint64>(late));
        // Dates the estimate to the moment at which the card is built, so it is not an old one.
        d.fetchedAt = kNow;
        const DirectionCard card = directionCard(group("X", k, {d}), kNow);
        QCOMPARE(int(card.countdown), countdown);
        QCOMPARE(card.countdownText, text);
        QCOMPARE(int(card.tone), tone);
    }

    // A live metro turns to "now" 35 s before its estimate: the card asks the clock for that
    // moment, and the clock's tick there shows "now".
    void nowArrivesAtTheRequestedWakeUp() {
        Clock clock;
        // Planned for now and 50 s late, so the estimate lies at 14:00:50.
        Departure d = dep("U1", LineKind::metro, 0, 50);
        d.fetchedAt = kNow;
        const LineDepartures g = group("U1", LineKind::metro, {d});
        DirectionCard card = directionCard(g, clock.now());
        QCOMPARE(card.countdown, Countdown::underMinute);
        // 50 s to the estimate minus the 35 s in which a metro counts as arriving leaves 15 s
        // until the text has to change.
        QCOMPARE(card.wake, std::optional<QDateTime>(kNow.addSecs(15)));
        QSignalSpy ticks(&clock, &Clock::ticked);
        // Without this request the clock would tick at its regular pace, and the change to "now"
        // could show late.
        clock.wakeAt(card.wake);
        m_clock->clock.advance(15'000);
        // At least one, since a regular tick may fall into the same 15 s.
        QVERIFY(ticks.size() >= 1);
        QCOMPARE(clock.now(), kNow.addSecs(15));
        // A card is a snapshot for the time passed in, so it has to be built again after the tick.
        card = directionCard(g, clock.now());
        QCOMPARE(card.countdown, Countdown::now);
    }

    // Chip times are local clock times, also across the change to summer time (02:00 -> 03:00).
    void cardClockTimesAcrossTheTimeChange() {
        const QDateTime before(QDate(2025, 3, 30), QTime(1, 50));
        LineDepartures g = group(QStringLiteral("N25"), LineKind::night, {});
        // Where the clocks change that night, 01:55 and 03:10 lie 15 minutes apart, not 75. Labels
        // made by adding offsets to a start time would be an hour off.
        for (const QDateTime& at : {QDateTime(QDate(2025, 3, 30), QTime(1, 55)), QDateTime(QDate(2025, 3, 30), QTime(3, 10)),
                                    QDateTime(QDate(2025, 3, 30), QTime(23, 59))}) {
            Departure d = dep(QStringLiteral("N25"), LineKind::night, 0);
            // Overwrites the time that dep() derived from kNow, which lies on another day.
            d.planned = at;
            g.departures.append(d);
        }
        QStringList labels;
        for (const TimeChip& c : directionCard(g, before).chips) labels << c.label;
        QCOMPARE(labels, (QStringList{"01:55", "03:10", "23:59"}));
        labels.clear();
        // At 03:00 summer time the 01:55 run is five minutes gone, so it is taken out before the
        // card is built for that moment.
        g.departures.removeFirst();
        for (const TimeChip& c : directionCard(g, QDateTime(QDate(2025, 3, 30), QTime(3, 0))).chips) labels << c.label;
        QCOMPARE(labels, (QStringList{"03:10", "23:59"}));
    }

    void cardSubtitleAndStrip() {
        // Delay text from 1 minute on, for non-rail lines only.
        LineDepartures tram = group("2", LineKind::tram, {dep("2", LineKind::tram, 300, 60)});
        tram.platform = QStringLiteral("3");
        DirectionCard card = directionCard(tram, kNow);
        QCOMPARE(card.subtitle, QStringLiteral("Steig 3 · Bim"));
        QCOMPARE(card.delayText, QStringLiteral(" · +1 min verspätet"));
        QCOMPARE(card.stripHeight, 34);

        Departure train = dep("S1", LineKind::sbahn, 300, 180);
        train.tripName = QStringLiteral("S 29123");
        // The second run ends in Mödling, not at the group's Leopoldau, so its chip has to name
        // its own destination.
        LineDepartures rail = group("S1", LineKind::sbahn, {train, dep("S1", LineKind::sbahn, 900, {}, QStringLiteral("Mödling"))});
        rail.platform = QStringLiteral("2");
        card = directionCard(rail, kNow);
        // The trip name comes from the first run. A rail line's platform is called "Gleis", a
        // tram's "Steig".
        QCOMPARE(card.subtitle, QStringLiteral("Gleis 2 · S 29123 · ÖBB-Fahrplan"));
        QVERIFY(card.delayText.isEmpty());
        QCOMPARE(card.stripHeight, 48);
        QCOMPARE(card.chips.at(1).otherTowards, QStringLiteral("→ Mödling"));
        // 180 s late gives the mark 3, in whole minutes.
        QCOMPARE(card.chips.at(0).delayMark, 3);
        // 300 s until the planned time plus 180 s of delay make 480 s, hence 8 minutes; "Echtzeit"
        // says that the run has an estimate.
        QCOMPARE(card.chips.at(0).tooltip, QStringLiteral("in 8 min · S 29123 · Echtzeit"));
        QCOMPARE(card.chips.at(1).tooltip, QStringLiteral("in 15 min · Fahrplan"));

        useLanguage(QStringLiteral("en"));
        // The texts are fixed when the card is built, so a change of language takes a new card.
        card = directionCard(rail, kNow);
        QCOMPARE(card.subtitle, QStringLiteral("Platform 2 · S 29123 · ÖBB timetable"));
        // Planned in 20 s and 60 s late leaves 80 s, which the tooltip below rounds down to 1
        // minute.
        card = directionCard(group("2", LineKind::tram, {dep("2", LineKind::tram, 20, 60)}), kNow);
        QCOMPARE(card.chips.first().delayMark, 0);  // 1 minute late: no mark
        QCOMPARE(card.chips.first().tooltip, QStringLiteral("in 1 min · Real-time"));
    }

    // A chip is its run: it keeps its key while the clock moves on and when an earlier run
    // leaves; a run whose planned time was made up from a countdown is known by the time it
    // shows, so it too keeps its key when an earlier one leaves. The card shows the same as
    // long as its texts do.
    void chipsKeepTheirRun() {
        QList<Departure> runs;
        // Runs at 350, 650, 950 and 1250 s. The first is 5:50 away, so the clock can move by 15 s
        // without changing the minute shown.
        for (int i = 0; i < 4; ++i) runs.append(dep("13A", LineKind::bus, 350 + i * 300));
        const DirectionCard card = directionCard(group("13A", LineKind::bus, runs), kNow);
        QStringList keys;
        for (const TimeChip& chip : card.chips) keys << chip.key();
        // Four different keys in the set prove that no two runs share one.
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), 4);

        const DirectionCard tick = directionCard(group("13A", LineKind::bus, runs), kNow.addSecs(15));
        QVERIFY(tick.showsSameAs(card));  // 5:50 and 5:35 both read "5"
        const DirectionCard minute = directionCard(group("13A", LineKind::bus, runs), kNow.addSecs(60));
        // After 60 s the first run is 4:50 away and reads "4", so the card no longer shows the
        // same, although its chips keep their keys.
        QVERIFY(!minute.showsSameAs(card));
        QCOMPARE(minute.chips.at(1).key(), keys.at(1));

        // Takes the first run away while the clock stands still: the second moves up, keeps its
        // key and becomes the chip marked as first.
        runs.removeFirst();
        const DirectionCard left = directionCard(group("13A", LineKind::bus, runs), kNow);
        QCOMPARE(left.chips.first().key(), keys.at(1));
        QVERIFY(left.chips.first().first);

        // From here on the planned times count as made up, so the keys have to come from the time
        // shown.
        for (Departure& d : runs) d.plannedKnown = false;
        const DirectionCard counted = directionCard(group("13A", LineKind::bus, runs), kNow);
        QStringList countedKeys;
        for (const TimeChip& chip : counted.chips) countedKeys << chip.key();
        QCOMPARE(QSet<QString>(countedKeys.cbegin(), countedKeys.cend()).size(), countedKeys.size());
        runs.removeFirst();
        const DirectionCard gone = directionCard(group("13A", LineKind::bus, runs), kNow);
        // Compared with the second key from before the removal, since that run now leads. A key
        // built from the position would fail here.
        QCOMPARE(gone.chips.first().key(), countedKeys.at(1));
        QCOMPARE(gone.chips.last().key(), countedKeys.last());
    }

    // ---- filter

    void filterValues_data() {
        QTest::addColumn<QStringList>("lines");  // name:kind
        QTest::addColumn<QString>("set");        // the filter before the board
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("cleared");
        // With one line there is nothing to choose between, so no values are offered.
        QTest::newRow("one kind, one name") << QStringList{"2:1", "2:1"} << "" << QStringList{} << 2 << false;
        // Within a single kind the values are line names.
        QTest::newRow("one kind, two names") << QStringList{"2:1", "D:1"} << "line:D" << QStringList{"2", "D"} << 1 << false;
        // With several kinds the values are the kinds, and the metro comes first although the
        // board lists the bus first.
        QTest::newRow("two kinds") << QStringList{"13A:2", "U1:0"} << "kind:0" << QStringList{"U-Bahn", "Bus"} << 1 << false;
        // The board now offers names, so a filter by kind matches no value. It is dropped and both
        // lines are shown, instead of an empty list.
        QTest::newRow("stale filter back to all") << QStringList{"2:1", "D:1"} << "kind:0" << QStringList{"2", "D"} << 2 << true;
    }
    void filterValues() {
        QFETCH(QStringList, lines);
        QFETCH(QString, set);
        QFETCH(QStringList, labels);
        QFETCH(int, kept);
        QFETCH(bool, cleared);
        QList<LineDeparturesPtr> board;
        for (const QString& l : lines) board.append(ptr(l.section(':', 0, 0), LineKind(l.section(':', 1).toInt())));
        const QList<FilterValue> values = StationBoard::filterValues(board);
        QStringList got;
        for (const FilterValue& v : values) got << v.label();
        QCOMPARE(got, labels);
        std::optional<FilterValue> filter;
        // "kind:" and "line:" are both five characters long, so mid(5) gives the value in either
        // case.
        if (set.startsWith("kind:")) filter = FilterValue{true, LineKind(set.mid(5).toInt()), {}};
        if (set.startsWith("line:")) filter = FilterValue{false, LineKind::other, set.mid(5)};
        // Has to run before the next check: applyFilter() itself resets a filter that the values
        // no longer offer.
        QCOMPARE(applyFilter(board, values, filter).size(), kept);
        QCOMPARE(!filter.has_value(), cleared || set.isEmpty());
    }

    // ---- timetable

    void cutOffKeepsRailRowsUpToThePlannersLast_data() {
        QTest::addColumn<int>("plannerRows");
        // Of the two rail rows, one leaves exactly at the planner's last time and one a minute
        // later. A cut-off removes the later one alone.
        QTest::addColumn<int>("railKept");
        QTest::newRow("59 rows: no cut-off") << 59 << 2;
        QTest::newRow("60 rows: the last time cuts") << 60 << 1;
    }
    void cutOffKeepsRailRowsUpToThePlannersLast() {
        QFETCH(int, plannerRows);
        QFETCH(int, railKept);
        m_server->serve(kBoardPath, FakeResponse::json(plannerBoard(kNow, trams(plannerRows))));
        // The trams leave every minute from minute 0: 60 rows end at minute 59, which is 14:59.
        const QDateTime last = kNow.addSecs((plannerRows - 1) * 60);
        QList<QDateTime> askedFrom;
        // Stands in for the rail timetable and records the start times it is asked for.
        StationSchedule schedule(m_efa.get(), [&](int, const QDateTime& from) {
            askedFrom << from;
            return QList<Departure>{railAt(last), railAt(last.addSecs(60))};
        }, 60200001, kNow);
        (void)TaskTest::run(schedule.load());
        QVERIFY(schedule.rows());
        // 59 + 2 and 60 + 1 both make 61 rows; what differs is whether the rail row after the last
        // tram is among them.
        QCOMPARE(schedule.rows()->size(), plannerRows + railKept);
        // The rail query is asked once per load, with the schedule's own start.
        QCOMPARE(askedFrom, QList<QDateTime>{kNow});
        // Stable: at the same time the planner's row leads.
        const int at = plannerRows - 1;
        QCOMPARE(schedule.rows()->at(at).line, QStringLiteral("2"));
        QCOMPARE(schedule.rows()->at(at + 1).line, QStringLiteral("REX1"));
        QVERIFY(!schedule.error());
        QVERIFY(!schedule.loading());
    }

    // At a station where S-Bahn and a regional train both leave, the timetable's query keeps
    // the regional train alone; without a timetable there is no query.
    void railQueryOfTheTimetableSkipsSbahn() {
        QVERIFY(!StationSchedule::railOf(nullptr));
        // The fixture's S1 leaves Praterstern at 08:00 and 08:30; a REX 1 runs its route at 08:20.
        const TrainTimetable timetable = TrainTimetable::parse(JsonEdit::edited(
            JsonEdit::parse(Fixtures::read("data/trains.json")), "trips/10", QJsonArray{0, 500, 2, 1, 0, "REX 1 7005", 0}));
        constexpr int kPraterstern = 900;
        const QDateTime from(QDate(2026, 3, 10), QTime(8, 0));
        QStringList every;
        // Shows first that the timetable itself lists both trains. Otherwise the filter below
        // could pass with nothing to filter out.
        for (const Departure& d : timetable.departures(kPraterstern, from, std::chrono::hours(3))) every << d.line;
        QVERIFY2(every.contains("S1") && every.contains("REX1"), qPrintable(every.join(' ')));
        // railOf() returns a function that is called later with station and start time. The
        // timetable goes in by pointer, so it has to live as long as that function is used.
        const QList<Departure> rows = StationSchedule::railOf(&timetable)(kPraterstern, from);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().line, QStringLiteral("REX1"));
        // The added trip starts at minute 500 of the day, which is 08:20, or 20 minutes after the
        // start asked for.
        QCOMPARE(rows.first().planned, from.addSecs(20 * 60));
    }

    void plannerDown() {
        m_server->serve(kBoardPath, FakeResponse::text(500));
        // The planner fails but the rail query answers: its rows are shown alone, and the
        // planner's failure is not reported.
        StationSchedule withTrains(m_efa.get(), [](int, const QDateTime& from) { return QList<Departure>{railAt(from.addSecs(600))}; },
                                   60200001, kNow);
        (void)TaskTest::run(withTrains.load());
        QVERIFY(!withTrains.error());
        QCOMPARE(withTrains.rows()->size(), 1);

        // An empty rail query leaves the planner as the only source, so here its failure becomes
        // the error.
        StationSchedule without(m_efa.get(), {}, 60200001, kNow);
        (void)TaskTest::run(without.load());
        QVERIFY(without.error());
        QVERIFY(!without.error()->isEmpty());
        // The failed load does not count as loaded, which keeps it apart from a timetable that is
        // really empty.
        QVERIFY(!without.loaded());
        QVERIFY(!without.loading());

        // A rail query that fails ends the load with its failure as the error.
        StationSchedule broken(m_efa.get(), [](int, const QDateTime&) -> QList<Departure> {
            // Thrown inside load(), which has to catch it and still end its loading state.
            throw ApiException(QStringLiteral("Fahrplan kaputt"));
        }, 60200001, kNow);
        const auto outcome = TaskTest::run(broken.load());
        // The coroutine itself ends normally; the failure is found in error() and not as an
        // exception for the caller.
        QVERIFY(outcome.ok());
        QCOMPARE(broken.error().value_or(QString()), QStringLiteral("Fahrplan kaputt"));
        QVERIFY(!broken.loading());
    }

    // A timetable answer of the wrong shape is an error, never an empty timetable, and the
    // rows shown stay; an answer that really lists nothing is a board of nothing.
    void timetableKeepsItsLastGoodBoard() {
        // The handler below reads this variable by reference, so a new value changes what the next
        // request gets.
        QByteArray answer = plannerBoard(kNow, trams(3));
        m_server->setHandler([&](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kBoardPath) return std::nullopt;
            return FakeResponse::json(answer);
        });
        StationSchedule schedule(m_efa.get(), {}, 60200001, kNow);
        (void)TaskTest::run(schedule.load());
        QCOMPARE(schedule.rows()->size(), 3);

        // Past the client's freshness and the age at which an older answer stands in.
        for (const QByteArray& shapeless : {QByteArray(R"({"departureList":"x"})"), QByteArray("{}")}) {
            answer = shapeless;
            // 601 s, or one second more than ten minutes. Without the jump an earlier good answer
            // could be served again and hide the bad one.
            m_clock->clock.advance(601'000);
            (void)TaskTest::run(schedule.load());
            QCOMPARE(schedule.error().value_or(QString()), QStringLiteral("Unerwartete Antwort vom Server."));
            // The error appears next to the old three rows and does not replace them.
            QCOMPARE(schedule.rows()->size(), 3);
        }

        // A list that is present but null is the planner's way to say that nothing leaves, unlike
        // the missing list or the text above.
        answer = R"({"departureList":null})";
        m_clock->clock.advance(601'000);
        (void)TaskTest::run(schedule.load());
        // A good answer clears the error of the load before it.
        QVERIFY(!schedule.error());
        // The rows exist and are empty; before a first successful load there would be none to
        // point to.
        QVERIFY(schedule.rows()->isEmpty());
    }

    // An older load that answers after a newer one changes nothing.
    void onlyTheNewestLoadWrites() {
        bool holdFirst = true;
        m_server->setHandler([&](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kBoardPath) return std::nullopt;
            // Holds back the first board request and answers those after it at once, so the second
            // load overtakes the first.
            if (holdFirst) {
                holdFirst = false;
                return FakeResponse::hold();
            }
            return FakeResponse::json(plannerBoard(kNow.addSecs(3600), trams(3)));
        });
        StationSchedule schedule(m_efa.get(), {}, 60200001, kNow);
        // Starts the load without waiting for its end, which comes only after releaseHeld() below.
        auto first = TaskTest::start(schedule.load());
        // The first request has to be at the server before the second load begins; otherwise the
        // wrong one of the two could be held.
        QTRY_COMPARE(m_server->heldCount(), 1);
        schedule.setStart(kNow.addSecs(3600));
        (void)TaskTest::run(schedule.load());
        QCOMPARE(schedule.rows()->size(), 3);
        QVERIFY(!schedule.loading());
        // The late answer has seven rows from 14:00, so it cannot be mistaken for the three rows
        // from 15:00.
        m_server->releaseHeld(FakeResponse::json(plannerBoard(kNow, trams(7))));
        // Waits until the older load has run to its end. Checking earlier would pass even if it
        // overwrote the rows a moment later.
        QTRY_VERIFY(first->done);
        QCOMPARE(schedule.rows()->size(), 3);
        QCOMPARE(schedule.rows()->first().planned, kNow.addSecs(3600));
    }

    void closedMidLoadIsLeftAlone() {
        m_server->serve(kBoardPath, FakeResponse::hold());
        // On the heap, so the test can destroy it while its load is still suspended.
        auto schedule = std::make_unique<StationSchedule>(m_efa.get(), StationSchedule::RailQuery(), 60200001, kNow);
        auto load = TaskTest::start(schedule->load());
        QTRY_COMPARE(m_server->heldCount(), 1);
        schedule.reset();
        // The answer arrives after the schedule is gone; the resumed coroutine has to end without
        // touching it.
        m_server->releaseHeld(FakeResponse::json(plannerBoard(kNow, trams(2))));
        QTRY_VERIFY(load->done);
    }

    void scheduleRowsAndLater() {
        // The delays of 119 s and 120 s sit on either side of the limit for amber. The last row is
        // planned for 01:00 tomorrow and is 60 s early, so it leaves at 00:59, and later
        // departures start one minute after that, at 01:00 again.
        QList<Departure> rows{dep("2", LineKind::tram, 0), dep("2", LineKind::tram, 60, 119), dep("S1", LineKind::sbahn, 120, 120),
                              dep("2", LineKind::tram, 11 * 3600, -60)};  // 01:00 tomorrow, early
        rows[2].platform = QStringLiteral("1");
        rows[0].platform = QStringLiteral("C");
        const QList<ScheduleRow> out = StationBoard::scheduleRows(rows, kNow);
        QCOMPARE(out.size(), 4);
        QVERIFY(!out[0].amber);
        QVERIFY(!out[1].amber);  // 1 min 59 s late
        QVERIFY(out[2].amber);
        QVERIFY(!out[3].amber);
        // The word follows the kind of line: "Steig" for the tram, "Gleis" for the S-Bahn.
        QCOMPARE(out[0].platform, QStringLiteral("Steig C"));
        QCOMPARE(out[2].platform, QStringLiteral("Gleis 1"));
        QVERIFY(out[0].dayHeader.isEmpty());
        QVERIFY(out[2].dayHeader.isEmpty());
        // The first row of a new day carries the header; the rows of the start's own day have
        // none.
        QCOMPARE(out[3].dayHeader, QStringLiteral("morgen"));
        // The first row never gets a header, even on another day.
        QVERIFY(StationBoard::scheduleRows(rows.mid(3), kNow).first().dayHeader.isEmpty());
        // From the last row's estimate.
        QCOMPARE(laterStart(rows), std::optional<QDateTime>(kNow.addSecs(11 * 3600)));
        QCOMPARE(StationBoard::scheduleButton(kNow.addSecs(5 * 60), kNow), QStringLiteral("Ab heute, 14:05"));
        useLanguage(QStringLiteral("en"));
        // The texts are made at the time of the call, so the same rows come out in English after
        // the change of language.
        QCOMPARE(StationBoard::scheduleRows(rows, kNow)[2].platform, QStringLiteral("Platform 1"));
        QCOMPARE(StationBoard::scheduleButton(kNow.addSecs(5 * 60), kNow), QStringLiteral("From today, 14:05"));
    }

    // ---- nearby options

    void nearbyOptions() {
        // Here: U1 and 2. Around (all within 700 m): A (U1, 13A, N25), B (13A, 2, 5, 6, 7, 8, 9, N29),
        // C (U3, N38), and D far away.
        const auto repo = StationRepository::fromStations(
            {station(1, "Here", 48.2000, 16.3700, {"U1", "2"}), station(2, "A", 48.2010, 16.3700, {"U1", "13A", "N25"}),
             station(3, "B", 48.2030, 16.3700, {"13A", "2", "5", "6", "7", "8", "9", "N29"}),
             station(4, "C", 48.2045, 16.3700, {"U3", "N38"}), station(5, "D", 48.2200, 16.3700, {"U6"})});
        // Seen from here, A lies about 111 m, B 334 m, C 500 m and D 2.2 km to the north, at 111
        // km per degree of latitude.
        const Station here = *repo->byDiva(1);
        const NearbyOptions::Result r = NearbyOptions::compute(here, *repo);
        QCOMPARE(r.around.size(), 3);
        QCOMPARE(r.around.first().station.diva, 2);
        QStringList lines;
        // Writes each line with the station it was assigned to, so that one comparison covers both
        // the order and the choice of station.
        for (const auto& l : r.otherLines) lines << l.line + "@" + l.station.station.name;
        // U3 first by kind, 13A at the nearer A, the trams of B, then the night lines.
        QCOMPARE(lines, QStringList({"U3@C", "5@B", "6@B", "7@B", "8@B", "9@B", "13A@A", "N25@A", "N29@B", "N38@C"}));

        NearbyOptionsModel model;
        model.start(here, repo, m_departures.get());
        // N25, N29 and N38: night lines are counted in this text and do not appear in the groups.
        QCOMPARE(model.nightTextValue(), QStringLiteral("+ 3 Nachtlinien"));
        const QVariantList groups = model.groups();
        // One group per station, nearest first. B has five lines left, since U1 and 2 already run
        // from here, 13A went to the nearer A and N29 is a night line.
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].toMap().value("name").toString(), QStringLiteral("A"));
        QCOMPARE(groups[1].toMap().value("lines").toStringList(), QStringList({"5", "6", "7", "8", "9"}));
        QCOMPARE(model.cards().size(), 3);
        // The live boards are asked for the stations around, not for the one the user is looking
        // at.
        QCOMPARE(model.feed()->stations(), QList<int>({2, 3, 4}));
        QCOMPARE(model.feed()->interval(), MonitorFeed::kDefaultInterval);
        // Hiding the model passes on to its feed, which then counts as not visible.
        model.setShown(false);
        QVERIFY(!model.feed()->visible());
        useLanguage(QStringLiteral("en"));
        QCOMPARE(NearbyOptions::nightText(1), QStringLiteral("+ 1 night line"));

        // Night lines only: no rows; nothing around: nothing at all.
        const auto nights = StationRepository::fromStations(
            {station(1, "Here", 48.2, 16.37, {"U1"}), station(2, "A", 48.201, 16.37, {"U1", "N25"})});
        NearbyOptionsModel onlyNight;
        // Works without a departure service too; the groups and the night text come from the
        // repository alone.
        onlyNight.start(*nights->byDiva(1), nights, nullptr);
        QVERIFY(onlyNight.groups().isEmpty());
        QCOMPARE(onlyNight.nightTextValue(), QStringLiteral("+ 1 night line"));
        // The night text alone counts as content, so the section is still shown.
        QVERIFY(!onlyNight.empty());
        // 0.1 degrees of latitude are about 11 km, far outside the search.
        const auto alone = StationRepository::fromStations({station(1, "Here", 48.2, 16.37, {"U1"}), station(2, "Far", 48.3, 16.37, {"U2"})});
        QVERIFY(NearbyOptions::compute(*alone->byDiva(1), *alone).around.isEmpty());
    }

    // ---- pin sheet

    void pinSheet() {
        PinSheetModel sheet(m_favorites.get());
        // U1 is given twice on purpose: the sheet lists it once, at its first place.
        sheet.setStation(station(60201095, "Schwedenplatz", 48.21, 16.37, {"U4", "1", "U1", "2", "U1"}));
        QCOMPARE(sheet.lines(), QStringList({"U4", "1", "U1", "2"}));
        // An empty selection means all lines, both in the label and in the saved pin, whose id is
        // then just the station id.
        QCOMPARE(sheet.saveLabel(), QStringLiteral("Alle Linien hinterlegen"));
        sheet.save();
        QCOMPARE(m_favorites->pins().first().id(), QStringLiteral("60201095"));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("„Schwedenplatz“ für Widgets hinterlegt"));

        sheet.toggle("U4");
        sheet.toggle("U1");
        sheet.toggle("99A");  // not a line here
        // Follows the order of the taps, which matters because the pin's id is built from it.
        QCOMPARE(sheet.selected(), QStringList({"U4", "U1"}));
        QCOMPARE(sheet.saveLabel(), QStringLiteral("2 Linie(n) hinterlegen"));
        sheet.save();
        // The id is the station id, a dash and the chosen lines joined by underscores, so each
        // order of lines has its own id.
        QCOMPARE(m_favorites->pins().at(1).id(), QStringLiteral("60201095-U4_U1"));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("„Schwedenplatz · U4, U1“ für Widgets hinterlegt"));

        // The same pin again moves to the end; another order is another pin.
        m_favorites->addPin(WidgetPin(60200657, "Karlsplatz"));
        // Setting the station again starts with nothing selected. With the old selection kept, the
        // two taps below would remove the lines instead of choosing them.
        sheet.setStation(station(60201095, "Schwedenplatz", 48.21, 16.37, {"U4", "1", "U1", "2"}));
        sheet.toggle("U4");
        sheet.toggle("U1");
        sheet.save();
        // Still three pins: the one with the same id was moved behind Karlsplatz, not added a
        // second time.
        QCOMPARE(m_favorites->pins().size(), 3);
        QCOMPARE(m_favorites->pins().last().id(), QStringLiteral("60201095-U4_U1"));
        sheet.setStation(station(60201095, "Schwedenplatz", 48.21, 16.37, {"U4", "1", "U1", "2"}));
        // The same two lines in the opposite order give the id 60201095-U1_U4, so this one counts
        // as new.
        sheet.toggle("U1");
        sheet.toggle("U4");
        sheet.save();
        QCOMPARE(m_favorites->pins().size(), 4);

        // Only this station's pins are listed.
        const QVariantList existing = sheet.existing();
        // Three of the four pins, because the one for Karlsplatz belongs to another station.
        QCOMPARE(existing.size(), 3);
        QCOMPARE(existing[0].toMap().value("text").toString(), QStringLiteral("Alle Linien"));
        QCOMPARE(existing[1].toMap().value("text").toString(), QStringLiteral("U4, U1"));
        // The index counts within this station's list, not within all pins. Entry 0 is the pin for
        // all lines, and removing it leaves Karlsplatz first.
        sheet.removeExisting(0);
        QCOMPARE(m_favorites->pins().size(), 3);
        QCOMPARE(m_favorites->pins().first().name(), QStringLiteral("Karlsplatz"));

        useLanguage(QStringLiteral("en"));
        sheet.setStation(station(60201095, "Schwedenplatz", 48.21, 16.37, {"U4", "1", "U1", "2"}));
        sheet.toggle("2");
        QCOMPARE(sheet.saveLabel(), QStringLiteral("Save 1 line"));
        sheet.toggle("1");
        QCOMPARE(sheet.saveLabel(), QStringLiteral("Save 2 lines"));
        // A second tap takes a line out again; with none left, the label returns to all lines.
        sheet.toggle("1");
        sheet.toggle("2");
        QCOMPARE(sheet.saveLabel(), QStringLiteral("Save all lines"));
        QCOMPARE(PinSheet::snackText(WidgetPin(1, "Praterstern", {"U1"})), QStringLiteral("“Praterstern · U1” saved for widgets"));
        QCOMPARE(PinSheet::saveLabel(1), QStringLiteral("Save 1 line"));
        useLanguage(QStringLiteral("de"));
        // German uses the same "Linie(n)" for one and for several, while English has a singular of
        // its own.
        QCOMPARE(PinSheet::saveLabel(1), QStringLiteral("1 Linie(n) hinterlegen"));
    }

    // ---- view-model

    void liveFeedFollowsModeAndCover() {
        m_server->setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == kMonitor) return FakeResponse::json(busBoardsFor(r));
            return std::nullopt;
        });
        Clock clock;
        // On the heap, so the end of the test can close the screen and watch for requests after
        // that.
        auto model = std::make_unique<StationScreenModel>();
        StationScreenModel::Services services;
        services.departures = m_departures.get();
        services.clock = &clock;
        services.favorites = m_favorites.get();
        model->start(station(60201234, "Stephansplatz", 48.2, 16.37, {"U1"}), services);
        // The feed polls every 10 s; the jumps below span several such intervals.
        QCOMPARE(model->feed()->interval(), std::chrono::milliseconds(10'000));
        QTRY_COMPARE(model->liveState(), QStringLiteral("cards"));
        QCOMPARE(model->cards()->count(), 1);
        QVERIFY(model->updatedText().startsWith("aktualisiert "));

        // Timetable mode: the feed stops and keeps its board.
        model->setMode(StationScreenModel::Schedule);
        QVERIFY(!model->feed()->active());
        QVERIFY(model->updatedText().isEmpty());
        // Reading to compare with once the clock has moved by six poll intervals.
        const int before = monitorRequests();
        m_clock->clock.advance(60'000);
        // The condition is never true, so this is a plain wait in real time. A request sent by
        // mistake would reach the server meanwhile and be counted.
        waitFor([] { return false; }, 100);
        QCOMPARE(monitorRequests(), before);
        QCOMPARE(model->liveState(), QStringLiteral("cards"));
        // Back live with stale data: one refresh at once.
        model->setMode(StationScreenModel::Live);
        QTRY_COMPARE(monitorRequests(), before + 1);
        // Covered: no polling; uncovered: a stale refresh.
        model->setShown(false);
        // Lets the refresh in progress finish first, so that it cannot be taken for a poll made
        // while covered.
        QTRY_VERIFY(!model->feed()->loading());
        const int covered = monitorRequests();
        // Three intervals pass, which also makes the board stale for the return below.
        m_clock->clock.advance(30'000);
        waitFor([] { return false; }, 100);
        QCOMPARE(monitorRequests(), covered);
        model->setShown(true);
        QTRY_COMPARE(monitorRequests(), covered + 1);
        // Closed: nothing more.
        QTRY_VERIFY(!model->feed()->loading());
        // Destroys the model together with its feed; a timer left behind would show up as a
        // request within the next 60 s.
        model.reset();
        const int closed = monitorRequests();
        m_clock->clock.advance(60'000);
        waitFor([] { return false; }, 100);
        QCOMPARE(monitorRequests(), closed);
    }

    void errorViewThenBoardKept() {
        // Read by reference in the handler, so the test can switch the server between failing and
        // answering.
        bool fail = true;
        m_server->setHandler([&](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kMonitor) return std::nullopt;
            if (fail) return FakeResponse::text(500);
            return FakeResponse::json(busBoardsFor(r));
        });
        StationScreenModel model;
        StationScreenModel::Services services;
        services.departures = m_departures.get();
        model.start(station(60201234, "Stephansplatz", 48.2, 16.37, {"U1"}), services);
        // Uses drive() so that waits measured on the virtual clock can run out; a plain wait would
        // leave that clock standing still.
        QVERIFY(drive([&] { return model.liveState() == QLatin1String("error"); }, 20'000));
        QVERIFY(!model.errorText().isEmpty());
        fail = false;
        model.retryLive();
        QVERIFY(drive([&] { return model.liveState() == QLatin1String("cards"); }, 20'000));
        // Later failures keep the board.
        fail = true;
        const int before = monitorRequests();
        model.refresh();
        // Both conditions are needed: a request beyond the old count shows that the refresh began,
        // and the end of loading shows that its failure was handled.
        QVERIFY(drive([&] { return monitorRequests() > before && !model.feed()->loading(); }, 20'000));
        QCOMPARE(model.liveState(), QStringLiteral("cards"));
    }

    // One recompute per change asks the clock once; filter pills rebuild the cards.
    void recomputeAndFilter() {
        m_server->setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kMonitor) return std::nullopt;
            // Builds a line with a single departure that is given as a countdown in minutes,
            // without any clock times.
            auto line = [](const char* name, const char* type, int first) {
                return MonitorLine{QString::fromLatin1(name), QStringLiteral("Ende"), QStringLiteral("H"), QString::fromLatin1(type),
                                   {{first, {}, {}, std::nullopt}}};
            };
            return FakeResponse::json(monitorAnswer({{QStringLiteral("60201234"),
                                                     {line("13A", "ptBusCity", 3), line("U1", "ptMetro", 2), line("2", "ptTram", 5)}}}));
        });
        Clock clock;
        StationScreenModel model;
        StationScreenModel::Services services;
        services.departures = m_departures.get();
        services.clock = &clock;
        model.start(station(60201234, "Stephansplatz", 48.2, 16.37, {"U1", "2", "13A"}), services);
        QTRY_COMPARE(model.cards()->count(), 3);
        QStringList labels;
        for (const QVariant& f : model.filters()) labels << f.toMap().value("label").toString();
        // The board sends bus, metro, tram; the pills follow the order of the kinds behind "Alle".
        QCOMPARE(labels, QStringList({"Alle", "U-Bahn", "Bim", "Bus"}));
        const int before = model.recomputes();
        // Entry 3 is the bus pill, since entry 0 is "Alle". Its key is read from the model, so the
        // test does not depend on how keys are written.
        model.selectFilter(model.filters().at(3).toMap().value("key").toString());
        QCOMPARE(model.recomputes(), before + 1);
        QCOMPARE(model.cards()->count(), 1);
        QCOMPARE(model.cards()->cards().first().line, QStringLiteral("13A"));
        // The list is read again, because the copy used for the labels would not show the new
        // selection.
        QVERIFY(model.filters().at(3).toMap().value("selected").toBool());
        m_clock->clock.advance(Clock::kTickMs);
        // One recompute for the pill and one for the tick, so neither of them triggers a second
        // pass.
        QCOMPARE(model.recomputes(), before + 2);

        // The navigator is shared by the whole application. The model asks it to open screens, and
        // the spies catch those requests.
        QSignalSpy lines(Navigator::instance(), &Navigator::lineRequested);
        QSignalSpy rides(Navigator::instance(), &Navigator::journeyRequested);
        // Rows count within the filtered cards, so row 0 is 13A. The request carries the line, its
        // direction and this station's id.
        model.openCardLine(0);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().at(0).toString(), QStringLiteral("13A"));
        QCOMPARE(lines.first().at(1).toString(), QStringLiteral("Ende"));
        QCOMPARE(lines.first().at(2).toInt(), 60201234);
        model.openChip(0, 0);
        QCOMPARE(rides.size(), 1);
        QCOMPARE(rides.first().at(1).toString(), QStringLiteral("13A"));
        // An empty key stands for "Alle" and removes the filter.
        model.selectFilter(QString());
        QCOMPARE(model.cards()->count(), 3);
    }

    // A terminus's line listed only towards a platform notice is no card and no next
    // departure: its text is one of the board's notes, shown with the notices.
    void terminusNoteIsNoCard() {
        m_server->setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kMonitor) return std::nullopt;
            const MonitorLine notice{QStringLiteral("U6"), QStringLiteral("ALLE ZÜGE GLEIS 1 "), QStringLiteral("R"),
                                     QStringLiteral("ptMetro"), {MonitorDeparture{}}};
            const MonitorLine line{QStringLiteral("U6"), QStringLiteral("FLORIDSDORF"), QStringLiteral("H"),
                                   QStringLiteral("ptMetro"), {{3, {}, {}, std::nullopt}}};
            // The notice comes before the real line, so a card that simply took the first entry of
            // U6 would show the wrong direction.
            return FakeResponse::json(monitorAnswer({{QStringLiteral("60201370"), {notice, line}}}));
        });
        Clock clock;
        StationScreenModel model;
        StationScreenModel::Services services;
        services.departures = m_departures.get();
        services.clock = &clock;
        model.start(station(60201370, "Siebenhirten", 48.13, 16.31, {"U6"}), services);
        QTRY_COMPARE(model.liveState(), QStringLiteral("cards"));
        // Two entries for U6 arrive, but the notice has a departure without countdown or times and
        // makes no card.
        QCOMPARE(model.cards()->count(), 1);
        QCOMPARE(model.cards()->cards().first().towards, QStringLiteral("Floridsdorf"));
        // One line of one kind leaves nothing to filter.
        QVERIFY(model.filters().isEmpty());
        QCOMPARE(model.boardNoteRows()->count(), 1);
        const QVariantMap note = model.boardNotes().first().toMap();
        QCOMPARE(note.value("line").toString(), QStringLiteral("U6"));
        QCOMPARE(note.value("kind").toInt(), int(LineKind::metro));
        // The operator's capitals are turned into normal spelling, and the space at the end is
        // gone.
        QCOMPARE(note.value("text").toString(), QStringLiteral("Alle Züge Gleis 1"));

        // The cards of favourites and nearby boards show the same lines.
        const StationMonitorPtr board = model.feed()->monitor(60201370);
        // Builds the content of a station card from the same board. The shared pointer above keeps
        // the board alive while its raw pointer is used.
        const StationCard::Content card = StationCard::content(board.get(), false);
        QVERIFY(card.lines);
        QCOMPARE(card.lines->size(), 1);
        QCOMPARE(card.lines->first()->towards, QStringLiteral("Floridsdorf"));

        // A reload of the same answer changes no row.
        ModelSignals rows(model.boardNoteRows());
        // Read before the clock moves, so that drive() below can tell when the next poll has
        // really been sent.
        const int loads = monitorRequests();
        m_clock->clock.advance(StationScreenModel::kInterval);
        QVERIFY(drive([&] { return monitorRequests() > loads && !model.feed()->loading(); }, 5'000));
        QCOMPARE(rows.summary(), QStringLiteral("+0 -0 >0 ~0 !0"));
    }

    // The board's lists are keyed: a tick and a reload of the same answer signal nothing to
    // the views, so no delegate is built anew; a run that leaves changes its card alone.
    void unchangedDataSignalsNothing() {
        bool firstLeft = false;
        m_server->setHandler([&](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kMonitor) return std::nullopt;
            // Gives fixed clock times counted from kNow, not countdowns. A countdown would mean
            // another moment at each reload, and the answer would no longer be the same.
            auto at = [](qint64 secs) {
                const QDateTime t = kNow.addSecs(secs);
                return MonitorDeparture{std::nullopt, t, t, std::nullopt};
            };
            QList<MonitorDeparture> metro{at(350), at(650), at(950)};
            // Once the flag is set, the run at 350 s is missing and the other two stay as they
            // were.
            if (firstLeft) metro.removeFirst();
            QJsonObject answer = QJsonDocument::fromJson(monitorAnswer(
                {{QStringLiteral("60201234"), {{"U1", "Leopoldau", "H", "ptMetro", metro}, {"13A", "Ende", "H", "ptBusCity", {at(500)}}}}}))
                                     .object();
            QJsonObject data = answer.value("data").toObject();
            data.insert("trafficInfos", QJsonArray{QJsonObject{{"name", "u1_slow"},
                                                               {"refTrafficInfoCategoryId", 2},
                                                               {"title", "U1: Verspätungen"},
                                                               {"relatedLines", QJsonArray{"U1"}}}});
            // QJsonObject holds values, so the changed copy has to be put back into the answer.
            answer.insert("data", data);
            return FakeResponse::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        });
        Clock clock;
        StationScreenModel model;
        StationScreenModel::Services services;
        services.departures = m_departures.get();
        services.clock = &clock;
        model.start(station(60201234, "Stephansplatz", 48.2, 16.37, {"U1", "13A"}), services);
        QTRY_COMPARE(model.cards()->count(), 2);
        QCOMPARE(model.noticeRows()->count(), 1);
        QCOMPARE(model.filterRows()->count(), 3);  // All, U-Bahn, Bus
        // Attached once the first board is in place; the inserts that filled the lists are not
        // counted.
        ModelSignals cards(model.cards()), notices(model.noticeRows()), filters(model.filterRows());
        auto summaries = [&] { return QStringList{cards.summary(), notices.summary(), filters.summary()}; };
        const QStringList nothing{"+0 -0 >0 ~0 !0", "+0 -0 >0 ~0 !0", "+0 -0 >0 ~0 !0"};

        const int recomputes = model.recomputes();
        m_clock->clock.advance(Clock::kTickMs);
        // Proves that the tick really led to a recompute. Without that, the silence of the lists
        // would prove nothing.
        QVERIFY(model.recomputes() > recomputes);
        QCOMPARE(summaries(), nothing);
        // The tick also passed the feed's poll: its load of the same board changes nothing.
        // Counting requests only once it is in keeps a refresh from joining it unseen.
        QVERIFY(waitFor([&] { return !model.feed()->loading(); }));
        QCOMPARE(summaries(), nothing);

        const int loads = monitorRequests();
        model.refresh();
        QVERIFY(drive([&] { return monitorRequests() > loads && !model.feed()->loading(); }, 5'000));
        QCOMPARE(summaries(), nothing);

        firstLeft = true;
        model.refresh();
        // loads + 1 allows for the first refresh above, so this waits for a request sent after the
        // flag was set.
        QVERIFY(drive([&] { return monitorRequests() > loads + 1 && !model.feed()->loading(); }, 5'000));
        // A single changed row in the cards: the metro card lost a chip but kept its place, and
        // notices and filters stay silent.
        QCOMPARE(summaries(), (QStringList{"+0 -0 >0 ~1 !0", "+0 -0 >0 ~0 !0", "+0 -0 >0 ~0 !0"}));
        // The first argument of dataChanged is the index of the first changed row, which leads
        // back to the card of U1.
        QCOMPARE(model.cards()->cards().at(cards.changed.first().at(0).toModelIndex().row()).line, QStringLiteral("U1"));
    }

    // The header: walking line only with a live fix, badge tooltips and taps, the favourite
    // star's tooltip and snack (worded by the state before the tap), the "updated" time.
    void header_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("updated");
        QTest::newRow("en") << "en" << "Line U3 route" << "Stephansplatz is now a favorite" << "Removed from favorites"
                            << "updated 14:00";
        QTest::newRow("de") << "de" << "Linienverlauf U3" << "Stephansplatz ist jetzt ein Favorit"
                            << "Aus Favoriten entfernt" << "aktualisiert 14:00";
    }
    void header() {
        QFETCH(QString, language);
        QFETCH(QString, tooltip);
        QFETCH(QString, added);
        QFETCH(QString, removed);
        QFETCH(QString, updated);
        // Set before the model is built, so all the texts below appear in the row's language.
        useLanguage(language);
        m_server->setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == kMonitor) return FakeResponse::json(busBoardsFor(r));
            return std::nullopt;
        });
        // Filled in by the factory passed to the location service, which creates and owns the
        // source; the test keeps a pointer to send positions.
        FakePositionSource* source = nullptr;
        // A fallback position exists, but only a live fix counts.
        LocationService location([] { return std::optional<LatLon>(LatLon{48.2085, 16.3725}); }, m_prefs.get(), nullptr,
                                 [&source](QObject* parent) { return source = new FakePositionSource(parent); });
        auto started = TaskTest::start(location.start());
        StationScreenModel model;
        StationScreenModel::Services services;
        services.departures = m_departures.get();
        services.favorites = m_favorites.get();
        services.location = &location;
        model.start(station(60201234, "Stephansplatz", 48.2085, 16.3725, {"U1", "U3"}), services);
        QSignalSpy header(&model, &StationScreenModel::headerChanged);
        // Empty although the fallback gives a position, because no live fix has arrived yet.
        QCOMPARE(model.walkText(), QString());
        // Makes sure that the factory has run before the pointer is used.
        QVERIFY(source);
        // About 56 m further south and 185 m further west than the station: 193 m in a straight
        // line, shown below as 190 m.
        source->deliver(48.2080, 16.3700);
        QTRY_VERIFY(location.hasFix());
        QVERIFY(!header.isEmpty());
        QCOMPARE(model.walkText(), QStringLiteral("4 min · 190 m"));

        const QVariantMap texts = model.texts();
        // The line name goes between two parts, because it stands in the middle in English and at
        // the end in German.
        QCOMPARE(texts.value("lineTooltipPrefix").toString() + "U3" + texts.value("lineTooltipSuffix").toString(), tooltip);
        QSignalSpy lines(Navigator::instance(), &Navigator::lineRequested);
        model.openLine(QStringLiteral("U3"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().at(0).toString(), QStringLiteral("U3"));
        // A badge in the header belongs to no direction, so the second argument stays empty,
        // unlike the request from a card.
        QCOMPARE(lines.first().at(1).toString(), QString());
        QCOMPARE(lines.first().at(2).toInt(), 60201234);

        // Kept for comparison: the tooltip has to change with the first tap and return with the
        // second.
        const QString addTip = model.texts().value("favorite").toString();
        model.toggleFavorite();
        QVERIFY(model.favorite());
        QCOMPARE(SnackHost::instance()->text(), added);
        QVERIFY(model.texts().value("favorite").toString() != addTip);
        model.toggleFavorite();
        QVERIFY(!model.favorite());
        QCOMPARE(SnackHost::instance()->text(), removed);
        QCOMPARE(model.texts().value("favorite").toString(), addTip);
        // The snack host is shared, so the message is taken away before the next data row starts.
        SnackHost::instance()->dismiss();

        QTRY_COMPARE(model.liveState(), QStringLiteral("cards"));
        // Nothing in this test moves the virtual clock, so the board was loaded at 14:00.
        QCOMPARE(model.updatedText(), updated);
    }

    void routeShortcuts() {
        // The second shortcut starts a real search; an empty list of trips is enough to answer it.
        m_server->serve(QStringLiteral("/ogd_routing/XML_TRIP_REQUEST2"), FakeResponse::json(R"({"trips":[]})"));
        PlannerController planner(m_efa.get(), std::shared_ptr<RegionalRouter>(), std::shared_ptr<DetourFix>());
        ShellController shell;
        StationScreenModel model;
        StationScreenModel::Services services;
        services.planner = &planner;
        services.shell = &shell;
        model.start(station(60201234, "Stephansplatz", 48.2, 16.37, {"U1"}), services);
        QSignalSpy pops(&model, &StationScreenModel::popToHomeRequested);

        model.planRoute(false);
        QCOMPARE(planner.from()->diva(), std::optional<int>(60201234));
        // With the station as the start and no destination, the planner cannot search yet, which
        // the check of searched() below confirms.
        QVERIFY(!planner.to());
        QCOMPARE(shell.index(), 1);
        QCOMPARE(pops.size(), 1);
        QVERIFY(!planner.searched());

        // Leaves the planner's page first; otherwise the index would still be 1 from the first
        // shortcut and prove nothing.
        shell.go(3);
        model.planRoute(true);
        // The other direction takes the current position as its start. Both ends are then known,
        // so the search begins at once.
        QCOMPARE(planner.from()->type(), PlaceType::currentLocation);
        QCOMPARE(planner.to()->diva(), std::optional<int>(60201234));
        QCOMPARE(shell.index(), 1);
        QCOMPARE(pops.size(), 2);
        QVERIFY(planner.searched());
    }

    // The screen goes while its time sheet is open: the time chosen afterwards reaches
    // nothing, and nothing is loaded for it.
    void closedWhileItsTimeSheetIsOpen() {
        m_server->serve(kBoardPath, FakeResponse::json(plannerBoard(kNow, trams(2))));
        // Declared before the model and destroyed after it, so the waiting coroutine still has its
        // sheet when the model is gone.
        TimeSheetModel sheet;
        StationScreenModel::Services services;
        services.efa = m_efa.get();
        auto model = std::make_unique<StationScreenModel>();
        model->setPicker([&sheet](QQuickItem*, QDateTime) { return answerOf(&sheet); });
        model->start(station(60201234, "Stephansplatz", 48.2, 16.37, {"2"}), services);
        model->setMode(StationScreenModel::Schedule);
        // The first timetable has to be in before the requests are counted.
        QTRY_COMPARE(model->scheduleState(), QStringLiteral("rows"));
        const int loads = boardRequests();
        auto picking = TaskTest::start(model->pickTime(nullptr));
        // The pick is waiting for the sheet, so the model below is destroyed in the middle of it.
        QVERIFY(!picking->done);
        model.reset();
        sheet.chooseDay(1);
        // Answers the sheet with a real choice. Simply closing it would load nothing even with the
        // model alive.
        sheet.confirm();
        // The coroutine still has to run to its end, although the model that started it no longer
        // exists.
        QTRY_VERIFY(picking->done);
        // Leaves real time for a request sent by mistake to arrive before the count is compared.
        waitFor([] { return false; }, 100);
        QCOMPARE(boardRequests(), loads);
    }

    void scheduleThroughTheModel() {
        m_server->serve(kBoardPath, FakeResponse::json(plannerBoard(kNow, {{"2", 0, 0, {}}, {"2", 10, 3, {}}})));
        StationScreenModel model;
        StationScreenModel::Services services;
        services.efa = m_efa.get();
        // Without a value it is the answer of a dismissed sheet.
        std::optional<QDateTime> answer;
        int picked = 0;
        QDateTime offered;
        // Takes the place of the time sheet: it counts the calls, notes the start time offered and
        // answers at once.
        model.setPicker([&](QQuickItem*, QDateTime start) -> QCoro::Task<std::optional<QDateTime>> {
            ++picked;
            offered = start;
            co_return answer;
        });
        model.start(station(60201234, "Stephansplatz", 48.2, 16.37, {"2"}), services);
        // The timetable is loaded when its mode is first chosen, not when the screen opens.
        QCOMPARE(boardRequests(), 0);
        model.setMode(StationScreenModel::Schedule);
        QTRY_COMPARE(model.scheduleState(), QStringLiteral("rows"));
        QCOMPARE(boardRequests(), 1);
        // Back and forth does not reload.
        model.setMode(StationScreenModel::Live);
        model.setMode(StationScreenModel::Schedule);
        QCOMPARE(boardRequests(), 1);
        // A dismissed sheet changes nothing.
        (void)TaskTest::run(model.pickTime(nullptr));
        QCOMPARE(picked, 1);
        // The sheet opens at the start time of the timetable on display.
        QCOMPARE(offered, kNow);
        QCOMPARE(model.schedule()->start(), kNow);
        QCOMPARE(boardRequests(), 1);
        // Later departures start from the last row's estimate + 60 s.
        model.laterDepartures();
        // The last row is planned for minute 10 and 3 minutes late; one more minute makes 14:14.
        QCOMPARE(model.schedule()->start(), kNow.addSecs(14 * 60));
        QCOMPARE(model.scheduleButton(), QStringLiteral("Ab heute, 14:14"));
        QCOMPARE(model.scheduleState(), QStringLiteral("rows"));  // the old list stays meanwhile
        // The new list comes with exactly one further request.
        QTRY_COMPARE(boardRequests(), 2);
        QTRY_VERIFY(!model.scheduleLoading());
    }
};

// Runs the tests with a core application and no GUI, which suits models that are driven here
// without QML.
QTEST_GUILESS_MAIN(TestStationScreen)
#include "test_station_screen.moc"
