// The rail router on the schematic timetable of the test data: building a query's connection list, one scan to
// every station, and a full query for four alternatives. Each runs next to a bare linear pass
// over the same connection array, the floor that any connection scan pays.
#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "bench_util.h"
#include "data/train_router.h"
#include "data/train_timetable.h"
#include "utils/geo.h"

// Reaches the router's steps, which the timetable keeps to itself.
class TrainRouterBench {
public:
    using Search = TrainRouter::Search;
    static Search& search() { return TrainRouter::_search(); }
    static bool start(const TrainRouter& r, const TrainTimetable& t, const QHash<int, QDateTime>& origins,
                      const QList<int>& targets) {
        return r._start(t, search(), origins, targets);
    }
    static void relax(const TrainRouter& r, bool allTargets) { r._relax(search(), allTargets); }
    static QList<TrainRoute> scan(const TrainRouter& r, const TrainTimetable& t, bool allTargets) {
        return r._scan(t, search(), allTargets);
    }
    static qsizetype connectionCount() { return qsizetype(search().conns.size()); }
    // Reads every field the scan reads, in order, and nothing else.
    static long barePass() {
        long sum = 0;
        for (const TrainRouter::Conn& c : search().conns) sum += c.departure + c.arrival + c.from + c.to + c.trip + c.day;
        return sum;
    }
};

namespace {

struct Setup {
    std::unique_ptr<TrainTimetable> timetable;
    std::unique_ptr<TrainRouter> router;
    QHash<int, QDateTime> origins;  // the busiest station on a weekday morning
    QList<int> all;                 // every station the trains serve
    QList<int> far;                 // the served station farthest from it
};

const Setup& setup() {
    static const Setup s = [] {
        Setup out;
        const QByteArray bytes = BenchUtil::readFile(QStringLiteral(KOLVANE_SOURCE_DIR "/tests/data/trains.json"));
        if (bytes.isEmpty()) return out;
        out.timetable = std::make_unique<TrainTimetable>(TrainTimetable::parse(QJsonDocument::fromJson(bytes).object()));
        const TrainTimetable& t = *out.timetable;
        out.router = std::make_unique<TrainRouter>(t);
        const QDateTime morning(t.firstDay().addDays(1), QTime(7, 30));
        int busiest = -1;
        qsizetype most = -1;
        for (auto it = t.positions().constBegin(); it != t.positions().constEnd(); ++it) {
            if (!t.hasStation(it.key())) continue;
            out.all << it.key();
            const qsizetype n = t.departures(it.key(), morning, std::chrono::hours(12), 100'000).size();
            if (n > most) most = n, busiest = it.key();
        }
        out.origins.insert(busiest, morning);
        const LatLon home = t.positions().value(busiest);
        int farthest = -1;
        double distance = -1;
        for (const int id : out.all)
            if (const double d = haversine(home, t.positions().value(id)); d > distance) distance = d, farthest = id;
        out.far = {farthest};
        std::fprintf(stderr, "origin %d (%lld departures in 12 h), far target %d (%.0f km)\n", busiest,
                     static_cast<long long>(most), farthest, distance / 1000);
        return out;
    }();
    return s;
}

bool ready(benchmark::State& state) {
    if (setup().timetable) return true;
    state.SkipWithError("tests/data/trains.json is absent");
    return false;
}

void startAllTargets() {
    const Setup& s = setup();
    TrainRouterBench::start(*s.router, *s.timetable, s.origins, s.all);
}

void baseline(benchmark::State& state) {
    if (!ready(state)) return;
    startAllTargets();
    for (auto _ : state) benchmark::DoNotOptimize(TrainRouterBench::barePass());
    state.counters["connections"] = double(TrainRouterBench::connectionCount());
}

void BM_RouterIndex(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state) {
        TrainRouter router(*setup().timetable);
        benchmark::DoNotOptimize(&router);
    }
}
BENCHMARK(BM_RouterIndex)->Unit(benchmark::kMicrosecond);

void BM_ConnectionBuild(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state) startAllTargets();
    state.counters["connections"] = double(TrainRouterBench::connectionCount());
}
BENCHMARK(BM_ConnectionBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(baseline)->Name("BM_ConnectionBuild_Baseline")->Unit(benchmark::kMicrosecond);

// The scan alone, then with the routes to every reached station traced and timed.
void BM_ScanAllTargets(benchmark::State& state) {
    if (!ready(state)) return;
    startAllTargets();
    for (auto _ : state) TrainRouterBench::relax(*setup().router, true);
}
BENCHMARK(BM_ScanAllTargets)->Unit(benchmark::kMicrosecond);
BENCHMARK(baseline)->Name("BM_ScanAllTargets_Baseline")->Unit(benchmark::kMicrosecond);

void BM_ScanAllTargetsWithRoutes(benchmark::State& state) {
    if (!ready(state)) return;
    startAllTargets();
    qsizetype routes = 0;
    for (auto _ : state) routes = TrainRouterBench::scan(*setup().router, *setup().timetable, true).size();
    state.counters["routes"] = double(routes);
}
BENCHMARK(BM_ScanAllTargetsWithRoutes)->Unit(benchmark::kMicrosecond);

void BM_Route(benchmark::State& state) {
    if (!ready(state)) return;
    const Setup& s = setup();
    qsizetype routes = 0;
    for (auto _ : state) routes = s.timetable->route(s.origins, s.far, false, 4).size();
    state.counters["routes"] = double(routes);
}
BENCHMARK(BM_Route)->Unit(benchmark::kMicrosecond);
BENCHMARK(baseline)->Name("BM_Route_Baseline")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
