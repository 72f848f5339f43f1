// The data files as the application loads them (its stations, the schematic rail timetable
// and run index of the test data): loading them next to a plain decode of the same bytes, the
// station queries, a busy station's scheduled board and the run look-up.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <QCoroTask>

#include "bench_util.h"
#include "data/station_repository.h"
#include "data/trip_index.h"
#include "utils/read_error.h"

namespace {

using Repo = std::shared_ptr<const StationRepository>;

const QString kRailData = QStringLiteral(KOLVANE_SOURCE_DIR "/tests/data");

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Files {
    QByteArray stations = read(QStringLiteral(":/assets/data/stations.json"));
    QByteArray trains = read(kRailData + QStringLiteral("/trains.json"));
    QByteArray trips = read(kRailData + QStringLiteral("/trips.json"));
    qint64 total() const { return stations.size() + trains.size() + trips.size(); }
};
const Files& files() {
    static const Files f;
    return f;
}

double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

QCoro::Task<> runLoad(std::shared_ptr<Repo> out, QEventLoop* loop) {
    try {
        *out = co_await StationRepository::load({}, kRailData);
    } catch (const ReadError&) {
    }
    loop->quit();
}

Repo loadNow() {
    auto out = std::make_shared<Repo>();
    QEventLoop loop;
    (void)runLoad(out, &loop);
    if (!*out) {
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return *out;
}

const Repo& repository() {
    static const Repo repo = loadNow();
    return repo;
}

constexpr LatLon kHere{48.2085, 16.3730};

// The rail station with the most scheduled departures on a weekday.
int busiestRailStation(const TrainTimetable& t, const QDateTime& day) {
    int best = 0;
    qsizetype most = -1;
    for (auto it = t.stationNames().begin(); it != t.stationNames().end(); ++it) {
        const qsizetype n = t.departures(it.key(), day, std::chrono::hours(24), 1 << 20).size();
        if (n > most) {
            most = n;
            best = it.key();
        }
    }
    return best;
}

QDateTime weekdayMorning() {
    const TrainTimetable* t = repository()->timetable();
    QDate day = t ? t->firstDay().addDays(28) : QDate(2027, 1, 13);
    while (day.dayOfWeek() != 3) day = day.addDays(1);
    return QDateTime(day, QTime(8, 0));
}

}  // namespace

// Plain decode of the three files' bytes, one after the other: the floor of loading.
static void BM_DataLoad_Baseline(benchmark::State& state) {
    const Files& f = files();
    for (auto _ : state) {
        for (const QByteArray* bytes : {&f.stations, &f.trains, &f.trips}) {
            QJsonDocument doc = QJsonDocument::fromJson(*bytes);
            benchmark::DoNotOptimize(doc);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * f.total());
    state.counters["stations_kB"] = double(f.stations.size()) / 1024;
    state.counters["trains_kB"] = double(f.trains.size()) / 1024;
    state.counters["trips_kB"] = double(f.trips.size()) / 1024;
}
BENCHMARK(BM_DataLoad_Baseline)->Unit(benchmark::kMillisecond);

// The whole asynchronous load, workers included.
static void BM_DataLoad(benchmark::State& state) {
    const double before = residentMb();
    Repo keep;
    for (auto _ : state) {
        keep = loadNow();
        if (!keep) {
            state.SkipWithError("the data did not load");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * files().total());
    state.counters["stations"] = double(keep->stations().size());
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_MB"] = residentMb();
}
BENCHMARK(BM_DataLoad)->Unit(benchmark::kMillisecond);

// Everything past decoding: the run index parse (worker) and the repository build (UI thread).
static void BM_DataBuild(benchmark::State& state) {
    const QJsonObject stations = QJsonDocument::fromJson(files().stations).object();
    const QJsonObject trains = QJsonDocument::fromJson(files().trains).object();
    const QJsonObject trips = QJsonDocument::fromJson(files().trips).object();
    for (auto _ : state) {
        auto index = std::make_shared<TripIndex>(TripIndex::parse(trips));
        Repo repo = StationRepository::assemble(stations, trains, std::move(index));
        benchmark::DoNotOptimize(repo);
    }
}
BENCHMARK(BM_DataBuild)->Unit(benchmark::kMillisecond);

// The part of the load that occupies the UI thread: stations, timetable, merge, look-up tables.
static void BM_DataBuildUiThread(benchmark::State& state) {
    const QJsonObject stations = QJsonDocument::fromJson(files().stations).object();
    const QJsonObject trains = QJsonDocument::fromJson(files().trains).object();
    for (auto _ : state) {
        Repo repo = StationRepository::assemble(stations, trains, nullptr);
        benchmark::DoNotOptimize(repo);
    }
}
BENCHMARK(BM_DataBuildUiThread)->Unit(benchmark::kMillisecond);

// Decode and build of the three files in one thread, each part timed in thread CPU time, and
// what the build adds in per cent of the decode.
static void BM_DataDecodeAndBuild(benchmark::State& state) {
    const Files& f = files();
    using Clock = BenchUtil::ThreadClock;
    Clock::duration decode{}, build{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const QJsonObject stations = QJsonDocument::fromJson(f.stations).object();
        const QJsonObject trains = QJsonDocument::fromJson(f.trains).object();
        const QJsonObject trips = QJsonDocument::fromJson(f.trips).object();
        const auto t1 = Clock::now();
        auto index = std::make_shared<TripIndex>(TripIndex::parse(trips));
        Repo repo = StationRepository::assemble(stations, trains, std::move(index));
        const auto t2 = Clock::now();
        decode += t1 - t0;
        build += t2 - t1;
        benchmark::DoNotOptimize(repo);
    }
    const double n = double(state.iterations());
    const double decodeMs = std::chrono::duration<double, std::milli>(decode).count() / n;
    const double buildMs = std::chrono::duration<double, std::milli>(build).count() / n;
    state.counters["decode_ms"] = decodeMs;
    state.counters["build_ms"] = buildMs;
    state.counters["build_adds_pct"] = 100.0 * buildMs / decodeMs;
}
BENCHMARK(BM_DataDecodeAndBuild)->Unit(benchmark::kMillisecond);

// A bare pass over the normalised names: the floor of a search.
static void BM_Search_Baseline(benchmark::State& state) {
    const QStringList& names = repository()->searchNames();
    const QString token = QStringLiteral("platz");
    for (auto _ : state) {
        int hits = 0;
        for (const QString& n : names) hits += n.contains(token) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["stations"] = double(names.size());
}
BENCHMARK(BM_Search_Baseline)->Unit(benchmark::kMicrosecond);

static void BM_Search(benchmark::State& state) {
    const Repo& repo = repository();
    const QStringList queries{"platz", "Karlsplatz", "westbahnhof", "schwe", "str. gasse", "hbf", "u"};
    qsizetype i = 0;
    for (auto _ : state) {
        QList<Station> found = repo->search(queries[i++ % queries.size()]);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_Search)->Unit(benchmark::kMicrosecond);

// The first search of a fresh repository, which also builds the search keys.
static void BM_SearchFirst(benchmark::State& state) {
    const QJsonObject stations = QJsonDocument::fromJson(files().stations).object();
    const QJsonObject trains = QJsonDocument::fromJson(files().trains).object();
    for (auto _ : state) {
        state.PauseTiming();
        Repo repo = StationRepository::assemble(stations, trains, nullptr);
        state.ResumeTiming();
        QList<Station> found = repo->search(QStringLiteral("platz"));
        benchmark::DoNotOptimize(found);
        state.PauseTiming();
        repo.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SearchFirst)->Unit(benchmark::kMicrosecond);

namespace {

// A bare distance pass over all stations: the floor of a nearest-station query.
void barePass() {
    const QList<Station>& stations = repository()->stations();
    clearUpperVectorState();  // as the module's own passes do at their start
    double sum = 0;
    for (const Station& s : stations) sum += haversine(s.lat, s.lon, kHere.lat, kHere.lon);
    benchmark::DoNotOptimize(sum);
}

void nearbyQuery() {
    QList<NearbyStation> found = repository()->nearby(10, kHere.lat, kHere.lon);
    benchmark::DoNotOptimize(found);
}

double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Runs `pass` and adds its time per iteration over the same bare pass in a helper process
// that never loads QML, measured just before: the share the process's own state costs.
// x_helper compares the mean with the helper's median. This machine switches between a fast
// and a slow speed every second or so (the helper alone is seen at both), so x_helper_paired
// cuts the run into eight stretches, measures the helper again before each and gives the
// median of the eight ratios of neighbouring medians.
void againstHelper(benchmark::State& state, void (*pass)()) {
    std::vector<LatLon> points;
    for (const Station& s : repository()->stations()) points.push_back({s.lat, s.lon});
    const double helperNs = BenchUtil::floorPassNs(points, kHere, 400);
    const int64_t stretch = std::max<int64_t>(1, int64_t(state.max_iterations) / 8);
    // Thread CPU time on both sides: a busy machine's waits count in neither.
    BenchUtil::ThreadClock::duration total{0};
    std::vector<double> times;
    std::vector<double> ratios;
    double neighbourNs = 0;
    const auto closeStretch = [&] {
        if (neighbourNs > 0 && !times.empty()) ratios.push_back(medianOf(times) / neighbourNs);
        times.clear();
    };
    int64_t done = 0;
    for (auto _ : state) {
        if (done++ % stretch == 0) {
            state.PauseTiming();
            closeStretch();
            neighbourNs = BenchUtil::floorPassNs(points, kHere, 50);
            state.ResumeTiming();
        }
        const auto t0 = BenchUtil::ThreadClock::now();
        pass();
        const auto took = BenchUtil::ThreadClock::now() - t0;
        total += took;
        times.push_back(double(took.count()));
    }
    closeStretch();
    const double ownNs = double(total.count()) / double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["helper_us"] = helperNs / 1000;
    state.counters["x_helper"] = helperNs > 0 ? ownNs / helperNs : 0;
    state.counters["x_helper_paired"] = medianOf(ratios);
    state.counters["stations"] = double(points.size());
}

// A window that has shown its first frame: the QML engine, the scene graph and the graphics
// stack have all run on this thread by then.
void showFirstFrame() {
    static QQmlApplicationEngine* engine = [] {
        auto* e = new QQmlApplicationEngine;
        e->loadData("import QtQuick\nimport QtQuick.Controls\n"
                    "ApplicationWindow { width: 430; height: 900; visible: true\n"
                    "  ListView { anchors.fill: parent; model: 40\n"
                    "    delegate: ItemDelegate { width: ListView.view.width; text: \"Station \" + index } } }");
        auto* window = qobject_cast<QQuickWindow*>(e->rootObjects().value(0));
        if (!window) return e;
        QEventLoop loop;
        QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        window->update();
        loop.exec();
        return e;
    }();
    (void)engine;
}

}  // namespace

static void BM_Nearby_Baseline(benchmark::State& state) {
    againstHelper(state, barePass);
}
BENCHMARK(BM_Nearby_Baseline)->Unit(benchmark::kMicrosecond);

static void BM_Nearby(benchmark::State& state) {
    againstHelper(state, nearbyQuery);
}
BENCHMARK(BM_Nearby)->Unit(benchmark::kMicrosecond);

// The bare pass in the helper process alone: the floor of both above on this machine.
static void BM_NearbyHelperProcess_Baseline(benchmark::State& state) {
    std::vector<LatLon> points;
    for (const Station& s : repository()->stations()) points.push_back({s.lat, s.lon});
    for (auto _ : state) {
        const double ns = BenchUtil::floorPassNs(points, kHere, 400);
        if (ns <= 0) {
            state.SkipWithError("the helper process failed");
            return;
        }
        state.SetIterationTime(ns / 1e9);
    }
}
BENCHMARK(BM_NearbyHelperProcess_Baseline)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

// The same two after a window's first frame.
static void BM_NearbyAfterFirstFrame_Baseline(benchmark::State& state) {
    showFirstFrame();
    againstHelper(state, barePass);
}
BENCHMARK(BM_NearbyAfterFirstFrame_Baseline)->Unit(benchmark::kMicrosecond);

static void BM_NearbyAfterFirstFrame(benchmark::State& state) {
    showFirstFrame();
    againstHelper(state, nearbyQuery);
}
BENCHMARK(BM_NearbyAfterFirstFrame)->Unit(benchmark::kMicrosecond);

// The station screen's scheduled mode and the departure service's board at the busiest station.
static void BM_DeparturesBusyStation(benchmark::State& state) {
    const TrainTimetable* t = repository()->timetable();
    if (!t) {
        state.SkipWithError("no timetable");
        return;
    }
    const QDateTime now = weekdayMorning();
    const int station = busiestRailStation(*t, QDateTime(now.date(), QTime(0, 0)));
    t->hasStation(station);  // the station index is built once, at first use
    qsizetype n = 0;
    for (auto _ : state) {
        QList<Departure> list = t->departures(station, now, std::chrono::hours(3));
        n = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.SetLabel(t->stationNames().value(station).toStdString());
    state.counters["departures"] = double(n);
}
BENCHMARK(BM_DeparturesBusyStation)->Unit(benchmark::kMicrosecond);

static void BM_GroupsBusyStation(benchmark::State& state) {
    const TrainTimetable* t = repository()->timetable();
    if (!t) {
        state.SkipWithError("no timetable");
        return;
    }
    const QDateTime now = weekdayMorning();
    const int station = busiestRailStation(*t, QDateTime(now.date(), QTime(0, 0)));
    for (auto _ : state) {
        QList<LineDeparturesPtr> board = t->groups(station, now);
        benchmark::DoNotOptimize(board);
    }
}
BENCHMARK(BM_GroupsBusyStation)->Unit(benchmark::kMicrosecond);

// Run look-ups whose answers are never in the cache: every question has its own planned time.
static void BM_TripIndexFindUncached(benchmark::State& state) {
    const Repo& repo = repository();
    const TripIndex* index = repo->tripIndex();
    if (!index) {
        state.SkipWithError("no run index");
        return;
    }
    struct Question {
        QString line;
        int station;
        Departure departure;
    };
    std::vector<Question> questions;
    const QDateTime morning = weekdayMorning();
    int n = 0;
    for (const QString& line : repo->lineNames()) {
        const LineRoute* route = repo->route(line);
        const LineKind kind = Lines::guessKind(line);
        if (!route || kind == LineKind::sbahn || kind == LineKind::train) continue;
        for (const LineDirection& d : route->directions) {
            for (int stop : d.stops) {
                Departure dep;
                dep.line = line;
                dep.kind = kind;
                dep.planned = morning.addSecs(37 * (n++ % 1500));
                dep.direction = int(&d - route->directions.data()) % 2;
                questions.push_back({line, stop, dep});
            }
        }
    }
    for (const Question& q : questions) index->find(q.line, q.station, q.departure);  // stop tables
    size_t i = 0;
    int round = 0;
    qint64 found = 0;
    for (auto _ : state) {
        if (i == questions.size()) {
            i = 0;
            ++round;  // new planned seconds: new questions
            for (Question& q : questions) q.departure.planned = q.departure.planned.addSecs(1);
        }
        const Question& q = questions[i++];
        found += index->find(q.line, q.station, q.departure).has_value();
    }
    state.counters["matched_share"] = double(found) / double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["questions"] = double(questions.size());
    benchmark::DoNotOptimize(round);
}
BENCHMARK(BM_TripIndexFindUncached)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Event loop and thread pool for the load; a window for the first-frame cases.
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
