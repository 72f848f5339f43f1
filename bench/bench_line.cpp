// The line screen's costs: one recompute of its view-model for the longest shipped line
// against the vehicle estimate alone on the same boards, and one frame of its map with every
// stop, the line and the vehicles against an empty map of the same size.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

#include "data/station_repository.h"
#include "data/trip_index.h"
#include "models/line.h"
#include "screens/line/line_screen.h"
#include "services/line_live.h"
#include "utils/time_source.h"
#include "widgets/map/map_layers.h"
#include "widgets/map/map_view.h"

namespace {

// The single moment everything is set against: the clock, the planned times and each board's
// fetchedAt. It has no zone, so Qt takes it as local time.
const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 0));
const QString kRailData = QStringLiteral(KOLVANE_SOURCE_DIR "/tests/data");
constexpr int kPerBoard = 6;
constexpr int kHeadwayMin = 10;
constexpr int kPerStopMin = 2;

// Time stands at kNow; timers are real ones (none run here).
class FixedTime final : public TimeSource {
public:
    // The same answer at each call, so repeated recomputes see boards of unchanged age and do the
    // same work.
    qint64 nowMs() const override { return kNow.toMSecsSinceEpoch(); }
    Timer* createTimer(QObject* parent) override { return m_real.createTimer(parent); }

private:
    RealTimeSource m_real;
};

// Aborts when the file can't be opened, because a benchmark on missing data would measure nothing
// useful. Content that doesn't parse, or whose root is not an object, gives an empty object
// instead.
QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing input: %s\n", qPrintable(path));
        std::abort();
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

// One direction's rows on one stop's board. `stop` is the number of stops a vehicle has passed
// since its terminus, so the reverse direction has to be counted from the other end.
LineDeparturesPtr entry(const QString& line, LineKind kind, const QString& towards, const QString& code, int stop) {
    auto e = std::make_shared<LineDepartures>();
    e->line = line;
    e->kind = kind;
    e->towards = towards;
    e->direction = code;
    // Seconds until the next run gets here. At stop 7 a run needs 14 minutes, 840 s, and 840 % 600
    // leaves 240 s; stop 8 gets 360 s, the same run two minutes later.
    const int first = (kPerStopMin * stop * 60) % (kHeadwayMin * 60);
    for (int r = 0; r < kPerBoard; ++r) {
        Departure d;
        d.line = line;
        d.kind = kind;
        d.towards = towards;
        // The 30 s taken off put some rows just behind the clock. At stop 0 the first departure is
        // planned for 07:59:30 and really leaves at 07:59:50, ten seconds before kNow; the sixth
        // is planned for 08:49:30.
        d.planned = kNow.addSecs(first + r * kHeadwayMin * 60 - 30);
        d.real = d.planned.addSecs(20);
        d.realtime = true;
        d.fetchedAt = kNow;
        e->departures.append(d);
    }
    return e;
}

// The shipped stations with the run index, the longest line, and boards of six departures
// per direction at each of its stops.
struct Fixture {
    std::shared_ptr<const StationRepository> repository;
    QString line;
    LineRoute route;
    StationBoards boards;

    // The index is parsed first because the repository takes it as it is assembled. The line is
    // chosen next, since the boards are built from its stops.
    Fixture() {
        auto index = std::make_shared<TripIndex>(TripIndex::parse(readJson(kRailData + QStringLiteral("/trips.json"))));
        repository = StationRepository::assemble(readJson(QStringLiteral(":/assets/data/stations.json")),
                                                 readJson(kRailData + QStringLiteral("/trains.json")), index);
        // Starts below zero so that even a direction without stops would be accepted. The
        // comparison is strict, so among equally long lines the first one listed stays: with 30,
        // 42 and 42 stops it is the second.
        int most = -1;
        for (const QString& name : repository->lineNames()) {
            const LineRoute* r = repository->route(name);
            // Only the first direction's stops count towards the length; routes without a
            // direction are passed over.
            if (r && !r->directions.isEmpty() && r->directions.first().stops.size() > most) {
                most = int(r->directions.first().stops.size());
                line = name;
            }
        }
        route = *repository->route(line);
        const LineKind kind = Lines::guessKind(line);
        const LineDirection& there = route.directions.first();
        // A line with one direction still gets two entries per board, the second under this
        // fallback name.
        const QString back = route.directions.size() > 1 ? route.directions.at(1).name : QStringLiteral("Zurück");
        for (int k = 0; k < there.stops.size(); ++k) {
            auto b = std::make_shared<StationMonitor>();
            b->fetchedAt = kNow;
            b->lines.append(entry(line, kind, there.name, QStringLiteral("H"), k));
            // The way back mirrors the first direction's stops. With 30 stops, the first of them
            // is number 29 on the way back: 58 minutes, so 3480 % 600 = 480 s until the next run.
            b->lines.append(entry(line, kind, back, QStringLiteral("R"), int(there.stops.size()) - 1 - k));
            boards.insert(there.stops.at(k), b);
        }
    }
    // The function holds a bare pointer to the index and its own copy of the line's name, so it
    // must not outlive the repository. The shared fixture lives until the program ends.
    LineLive::TripIdOf tripIdOf() const {
        const TripIndex* index = repository->tripIndex();
        return [index, line = line](int station, const Departure& d) { return index->find(line, station, d); };
    }
};

// Built at the first call and then shared. Each benchmark reaches it before its timed loop, so
// parsing the station files is never part of a measurement.
const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// A model of its own for each caller, on the shared boards. Only the repository is set among the
// services; the boards are handed over directly, after start() has accepted the line and direction
// 0.
std::unique_ptr<LineScreenModel> startedModel() {
    const Fixture& f = fixture();
    auto model = std::make_unique<LineScreenModel>();
    LineScreenModel::Services services;
    services.repository = f.repository;
    if (!model->start(f.line, 0, std::nullopt, services)) std::abort();
    model->setBoards(f.boards);
    return model;
}

void BM_LineScreenRecompute(benchmark::State& state) {
    const Fixture& f = fixture();
    auto model = startedModel();
    for (auto _ : state) model->recomputeNow();
    state.counters["stops"] = double(f.route.directions.first().stops.size());
    state.counters["vehicles"] = double(model->live().vehicles.size());
}

void BM_LineScreenRecompute_Baseline(benchmark::State& state) {
    const Fixture& f = fixture();
    // Made before the loop, so that only its calls are timed and not its construction.
    const LineLive::TripIdOf tripIdOf = f.tripIdOf();
    qsizetype vehicles = 0;
    for (auto _ : state) {
        const LineLiveState live = LineLive::compute(f.route, 0, f.boards, kNow, tripIdOf);
        vehicles = live.vehicles.size();
        benchmark::DoNotOptimize(live);
    }
    state.counters["vehicles"] = double(vehicles);
}

QImage sampleTile(int seed) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(235, 235, 230));
    QPainter p(&image);
    for (int i = 0; i < 24; ++i) {
        p.setPen(QPen(QColor(180 + (i * 7 + seed) % 60, 180, 170), 2 + i % 5));
        p.drawLine(QPointF((i * 37 + seed) % 256, 0), QPointF((i * 53) % 256, 256));
    }
    return image;
}

// Members are destroyed in reverse order, so the window goes before the model and the engine goes
// last. Keep the engine first when adding members.
struct MapFrame {
    QQmlEngine engine;
    std::unique_ptr<LineScreenModel> model;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
    MapView* map = nullptr;

    explicit MapFrame(bool full) {
        engine.addImportPath(QStringLiteral(KOLVANE_QML_DIR));
        model = startedModel();
        // Has to be set before create(), where the binding to `lineModel` is first evaluated.
        engine.rootContext()->setContextProperty(QStringLiteral("lineModel"), model.get());
        QQmlComponent component(&engine);
        component.setData(full ? QByteArray(R"(
            import QtQuick
            import Kolvane
            LineMap { width: 430; height: 460; model: lineModel })")
                               : QByteArray(R"(
            import QtQuick
            import Kolvane
            Item { width: 430; height: 460; MapView { objectName: "empty"; anchors.fill: parent } })"),
                          QUrl());
        window = std::make_unique<QQuickWindow>();
        window->resize(430, 460);
        root = qobject_cast<QQuickItem*>(component.create());
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::abort();
        }
        // This sets the visual parent only. The window doesn't own the item, which is why the
        // destructor deletes it.
        root->setParentItem(window->contentItem());
        // findChild() looks below the root and not at the root itself; the empty scene therefore
        // wraps its MapView in an Item.
        map = root->findChild<MapView*>();
        if (full) {
            // The fit waits for the view's size.
            map->fitBounds(model->mapPoints(), 32);
            auto* tiles = root->findChild<TileLayer*>();
            int n = 0;
            // Read after the fit, which decides the zoom. At zoom 13.4 the loop fills levels 13
            // and 12, and each tile gets its own seed.
            const int z = int(std::floor(map->zoom()));
            for (int dz : {0, -1})
                for (const TilePlacement& p : map->camera().visibleTiles(z + dz)) tiles->insertTile(p.tile, sampleTile(++n));
        } else {
            map->moveTo(48.2082, 16.3738, 12);
        }
        // Shown last, so the camera and the tiles are in place for the first frame.
        window->show();
    }
    // The scene goes before the model it binds to.
    ~MapFrame() { delete root; }
};

void mapFrame(benchmark::State& state, bool full) {
    MapFrame scene(full);
    // The first frame also pays for one-time setup such as textures, so it is drawn before the
    // timing starts.
    scene.window->grabWindow();
    for (auto _ : state) {
        // Changes the camera for each frame while keeping the view practically the same: a
        // thousand frames add up to 0.0001 degrees.
        scene.map->moveTo(scene.map->latitude(), scene.map->longitude() + 1e-7);
        benchmark::DoNotOptimize(scene.window->grabWindow());
    }
    if (full) {
        state.counters["stops"] = double(scene.model->mapStops().size());
        state.counters["vehicles"] = double(scene.model->mapVehicles()->count());
    }
}

void BM_LineMapFrame(benchmark::State& state) { mapFrame(state, true); }
void BM_LineMapFrame_Baseline(benchmark::State& state) { mapFrame(state, false); }

}  // namespace

BENCHMARK(BM_LineScreenRecompute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineScreenRecompute_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineMapFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineMapFrame_Baseline)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // The platform plugin is chosen when QGuiApplication is constructed, so this must come before
    // it. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing here fetches tiles from a real host.
    qputenv("KOLVANE_TILE_URL", "http://127.0.0.1:9/{z}/{y}/{x}.png");
    QGuiApplication app(argc, argv);
    FixedTime time;
    // Installed before any benchmark can build a model, and taken out again below while `time`
    // still exists.
    TimeSource::setInstance(&time);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TimeSource::setInstance(nullptr);
    return 0;
}
