// The two estimates recomputed on every feed update: where a line's vehicles are, and what can
// still be caught on foot around us.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "data/station_repository.h"
#include "services/line_live.h"
#include "screens/go/on_the_go_model.h"
#include "services/on_the_go.h"

namespace {

const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 0));
// Midnight of the same day as kNow; run starts are counted in minutes from here.
const QDateTime kServiceDay(QDate(2026, 12, 15), QTime(0, 0));

// End to end a run takes 39 * 2 = 78 minutes, so with one every five minutes about 16 are under
// way in each direction.
constexpr int kStops = 40;
constexpr int kHeadwayMin = 5;
constexpr int kPerStopMin = 2;

// One direction's rows on a board, from offsets in seconds relative to kNow. Negative offsets are
// allowed and give departures planned in the past.
LineDeparturesPtr entry(const QString& line, LineKind kind, const QString& towards, const QString& code,
                        const QList<int>& secsFromNow) {
    auto e = std::make_shared<LineDepartures>();
    e->line = line;
    e->kind = kind;
    e->towards = towards;
    e->direction = code;
    for (int s : secsFromNow) {
        Departure d;
        d.line = line;
        d.kind = kind;
        d.towards = towards;
        d.planned = kNow.addSecs(s);
        // Each departure runs 20 s late, so one planned 30 s ago really left 10 s ago.
        d.real = kNow.addSecs(s + 20);
        d.realtime = true;
        d.fetchedAt = kNow;
        e->departures.append(d);
    }
    return e;
}

// The next departures at stop `k` of runs leaving stop 0 every five minutes, two minutes per stop.
QList<int> runTimes(int k, int count) {
    QList<int> out;
    const int first = (kPerStopMin * k * 60) % (kHeadwayMin * 60);
    // The last term shifts the times by 0, 17 or 34 s depending on the stop, so that they don't
    // fall on an even grid. At stop 4 the first run is due after 480 % 300 = 180 s, which gives
    // 180 - 30 + 17 = 167, then 467, 767 and so on.
    for (int r = 0; r < count; ++r) out.append(first + r * kHeadwayMin * 60 - 30 + 17 * (k % 3));
    return out;
}

// One line with 40 stops in both directions, and a board for each stop that also carries other
// lines' departures, which an estimate for this line has to pass over.
struct LineFixture {
    LineRoute route;
    QHash<int, StationMonitorPtr> boards;

    LineFixture() {
        route.line = QStringLiteral("13A");
        LineDirection there{QStringLiteral("Hauptbahnhof"), {}};
        // Ids run from 1000 to 1039, so an id minus 1000 is the stop's place on the line.
        // tripIdOf() relies on this.
        for (int k = 0; k < kStops; ++k) there.stops.append(1000 + k);
        LineDirection back{QStringLiteral("Alser Straße"), {}};
        for (int k = kStops - 1; k >= 0; --k) back.stops.append(1000 + k);
        route.directions = {there, back};

        for (int k = 0; k < kStops; ++k) {
            auto b = std::make_shared<StationMonitor>();
            b->fetchedAt = kNow;
            b->lines.append(entry("13A", LineKind::bus, "Hauptbahnhof", "H", runTimes(k, 8)));
            // Counted from the other terminus: stop 1000 is number 39 on the way back.
            b->lines.append(entry("13A", LineKind::bus, "Alser Straße", "R", runTimes(kStops - 1 - k, 8)));
            // Other lines crossing the stop.
            for (int o = 0; o < 6; ++o) {
                const QString name = QString::number(40 + o) + u'A';
                b->lines.append(entry(name, LineKind::bus, "Elsewhere " + name, "H", runTimes(k + o, 8)));
                b->lines.append(entry(name, LineKind::bus, "Somewhere " + name, "R", runTimes(k + o + 1, 8)));
            }
            boards.insert(1000 + k, b);
        }
    }

    // The run behind a departure: its start follows from the stop's place on the line.
    static std::optional<TripId> tripIdOf(int station, const Departure& d) {
        const QTime t = d.planned.time();
        TripId id;
        id.line = d.line;
        id.date = kServiceDay;
        // Rounding to the minute removes the shifts of runTimes(), so the stops of one run agree
        // on its start. Stop 3 at 08:00:30 gives 481 - 6 - 1 = 474, and stop 4 at 08:02:47 gives
        // 483 - 8 - 1 = 474 too. Places count from stop 1000, the first of direction 0, which is
        // the direction the benchmark computes.
        id.start = t.hour() * 60 + t.minute() + (t.second() >= 30 ? 1 : 0) - kPerStopMin * (station - 1000) - 1;
        id.firstStop = 1000;
        return id;
    }
};

// The fixture is built once before the loop, and each round works on the same boards at the same
// moment. The vehicle count is reported so that a change in time can be told from a change in the
// amount of work.
void BM_LineLiveCompute(benchmark::State& state) {
    const LineFixture fixture;
    const LineLive::TripIdOf tripIdOf = &LineFixture::tripIdOf;
    qsizetype vehicles = 0;
    for (auto _ : state) {
        const LineLiveState live = LineLive::compute(fixture.route, 0, fixture.boards, kNow, tripIdOf);
        vehicles = live.vehicles.size();
        benchmark::DoNotOptimize(live);
    }
    state.counters["vehicles"] = double(vehicles);
}
BENCHMARK(BM_LineLiveCompute)->Unit(benchmark::kMicrosecond);

// Ten stations next to each other, each served by the same ten tram lines; line j then runs
// 20 stops further in its own compass direction. The destination lies 5 km east.
struct GoFixture {
    std::shared_ptr<const StationRepository> repository;
    QList<NearbyStation> nearby;
    QHash<int, StationMonitorPtr> boards;
    LatLon own{48.2, 16.37};
    // 0.067 degrees of longitude further east, at about 74 km per degree at this latitude.
    LatLon destination{48.2, 16.437};

    // `served`: how many of the ten lines serve the near stations (two line groups each).
    explicit GoFixture(int served = 10) {
        QJsonObject lines;
        QJsonArray stations;
        QJsonObject routes;
        QJsonArray allLines;
        for (int j = 0; j < 10; ++j) {
            lines.insert(QString::number(j + 1), QJsonArray{"tram", "C00808", "FFFFFF"});
            allLines.append(QString::number(j + 1));
        }
        // Ids 1 to 10, about 74 m apart on a line going east, the first of them one step from
        // `own`.
        for (int k = 1; k <= 10; ++k)
            stations.append(QJsonArray{k, QStringLiteral("Near %1").arg(k), 48.2, 16.37 + 0.001 * k, allLines});
        for (int j = 0; j < 10; ++j) {
            // Lines are 36 degrees apart: the first heads due east towards the destination, the
            // sixth due west away from it.
            const double angle = j * 36.0 * M_PI / 180.0;
            QJsonArray there;
            for (int k = 1; k <= 10; ++k) there.append(k);
            for (int i = 1; i <= 20; ++i) {
                // The ids of different lines can't meet, nor those of the near stations: the first
                // line has 101 to 120, the tenth 1001 to 1020.
                const int diva = 100 * (j + 1) + i;
                // 0.0036 degrees of latitude and 0.0054 of longitude are both about 400 m here, so
                // the stops are evenly spaced whatever the direction. The twentieth is about 8 km
                // out.
                const double lat = 48.2 + 0.0036 * i * std::sin(angle);
                // 16.38 is the longitude of the tenth near station, where each line leaves the
                // shared stretch.
                const double lon = 16.38 + 0.0054 * i * std::cos(angle);
                stations.append(QJsonArray{diva, QStringLiteral("Stop %1").arg(diva), lat, lon,
                                           QJsonArray{QString::number(j + 1)}});
                there.append(diva);
            }
            QJsonArray back;
            for (qsizetype i = there.size() - 1; i >= 0; --i) back.append(there[i]);
            // Each route is a pair of name and stop list per direction, 30 stops long: the ten
            // shared ones and twenty of its own. The way back is the same list reversed.
            routes.insert(QString::number(j + 1), QJsonArray{QJsonArray{QStringLiteral("Out %1").arg(j + 1), there},
                                                             QJsonArray{QStringLiteral("In %1").arg(j + 1), back}});
        }
        const QJsonObject json{{"generated", "bench"}, {"lines", lines}, {"stations", stations}, {"routes", routes}};
        // Assembled without train data and without a run index, which are optional here.
        repository = StationRepository::assemble(json, std::nullopt, nullptr);

        for (int k = 1; k <= 10; ++k) {
            // The second value rises with k, from 60 to 600, so the list runs from near to far.
            // The lookup can be dereferenced because these ten stations were added above.
            nearby.append(NearbyStation{*repository->byDiva(k), 60.0 * k});
            auto b = std::make_shared<StationMonitor>();
            b->fetchedAt = kNow;
            // Only the boards get thinner with a smaller `served`; the repository keeps all ten
            // lines. It must not exceed ten, as further names would have no route.
            for (int j = 0; j < served; ++j) {
                const QString name = QString::number(j + 1);
                // The destination is spelt exactly like the route's direction name; keep the two
                // in step.
                b->lines.append(entry(name, LineKind::tram, "Out " + name, "H", runTimes(k + j, 6)));
                b->lines.append(entry(name, LineKind::tram, "In " + name, "R", runTimes(k + j + 2, 6)));
            }
            boards.insert(k, b);
        }
    }
};

// All ten lines serve the near stations: 20 entries of six departures on each of ten boards, 1200
// departures in all.
void BM_OnTheGoOptions(benchmark::State& state) {
    const GoFixture fixture;
    qsizetype options = 0;
    qsizetype helped = 0;
    for (auto _ : state) {
        const QList<GoOption> out = OnTheGo::options(fixture.nearby, fixture.boards, fixture.destination, fixture.own,
                                                     false, kNow, *fixture.repository);
        options = out.size();
        helped = std::count_if(out.cbegin(), out.cend(), [](const GoOption& o) { return o.help.has_value(); });
        benchmark::DoNotOptimize(out);
    }
    state.counters["options"] = double(options);
    state.counters["helped"] = double(helped);
}
BENCHMARK(BM_OnTheGoOptions)->Unit(benchmark::kMicrosecond);

// The on-the-go page's recompute with a destination over 10 boards of 12 line groups: the
// options, the shown and "Also nearby" lists with every card's texts, and the keys to
// announce; against the options alone on the same input.
void BM_OnTheGoScreenRecompute(benchmark::State& state) {
    const GoFixture fixture(6);
    // The loop never adds the returned keys to this set, so no round starts with keys remembered
    // from the one before.
    QSet<QString> notified;
    qsizetype cards = 0;
    for (auto _ : state) {
        OnTheGoModel::View view = OnTheGoModel::compute(fixture.nearby, fixture.boards, fixture.destination, fixture.own,
                                                        false, kNow, *fixture.repository);
        const QSet<QString> fresh = OnTheGoModel::freshKeys(view.shown, notified, true);
        cards = view.cards.size() + view.alsoCards.size();
        benchmark::DoNotOptimize(view);
        benchmark::DoNotOptimize(fresh);
    }
    state.counters["cards"] = double(cards);
}
BENCHMARK(BM_OnTheGoScreenRecompute)->Unit(benchmark::kMicrosecond);

void BM_OnTheGoScreenRecompute_Baseline(benchmark::State& state) {
    // Must be the same six-line fixture as in the benchmark it is compared with. BM_OnTheGoOptions
    // uses ten lines, so its time is no baseline for the page.
    const GoFixture fixture(6);
    for (auto _ : state) {
        const QList<GoOption> out = OnTheGo::options(fixture.nearby, fixture.boards, fixture.destination, fixture.own,
                                                     false, kNow, *fixture.repository);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_OnTheGoScreenRecompute_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace

// The library's standard main is enough, as no window or font is needed and so no Qt application
// object is made.
BENCHMARK_MAIN();
