// The ride screen's costs: one recompute of a 60-stop run with a board at every stop and
// other vehicles on the line, against the estimate of those vehicles alone on the same
// boards; and a frame of the ride map against an empty map.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

#include "screens/journey/journey_view.h"
#include "services/journey_tracker.h"
#include "services/line_live.h"
#include "widgets/map/map_view.h"

namespace {

// A fixed moment, so that every run computes the same positions and departures.
const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 0));
// Has to stay above 58: Ride picks stops 20 and 50 by index, and MapScene places vehicles up to
// index 58.
constexpr int kStops = 60;

// Stops 90 seconds apart, with stop 20 exactly at kNow: stop 0 was left at 07:30:00, and stop 59
// is due at 08:58:30.
Journey longRun() {
    Journey run;
    run.line = QStringLiteral("5");
    run.kind = LineKind::tram;
    run.towards = QStringLiteral("Praterstern");
    for (int i = 0; i < kStops; ++i) {
        JourneyStop s;
        // boards() keys its boards by the same numbers, 60200101 to 60200160, which ties each stop
        // to its board.
        s.diva = 60200101 + i;
        s.name = QStringLiteral("Stop %1").arg(i);
        s.arrival = s.departure = kNow.addSecs(qint64(i - 20) * 90);
        s.position = LatLon{48.18 + i * 0.001, 16.30 + i * 0.002};
        run.stops << s;
    }
    run.current = 20;
    return run;
}

// A board at every stop: the ridden line every three minutes towards the run's end.
QHash<int, StationMonitorPtr> boards() {
    QHash<int, StationMonitorPtr> out;
    for (int i = 0; i < kStops; ++i) {
        auto g = std::make_shared<LineDepartures>();
        g->line = QStringLiteral("5");
        g->towards = QStringLiteral("Praterstern");
        g->direction = QStringLiteral("H");
        g->kind = LineKind::tram;
        for (int k = 0; k < 4; ++k) {
            Departure d;
            d.line = g->line;
            d.towards = g->towards;
            d.kind = LineKind::tram;
            // The first term shifts the three-minute rhythm from stop to stop. At stop 5, 185 %
            // 180 gives 5, so departures are planned for 08:00:05, 08:03:05, 08:06:05 and
            // 08:09:05, each with a real time 30 seconds later.
            d.planned = kNow.addSecs(qint64((i * 37) % 180) + k * 180);
            d.real = d.planned.addSecs(30);
            d.realtime = true;
            g->departures << d;
        }
        auto board = std::make_shared<StationMonitor>();
        board->lines = {g};
        board->fetchedAt = kNow;
        out.insert(60200101 + i, board);
    }
    return out;
}

// The tracker and boards that both recompute benchmarks start from, so that they estimate the same
// vehicles. The ride boards at stop 20, the run's current one, and ends at stop 50.
struct Ride {
    std::unique_ptr<JourneyTracker> tracker;
    QHash<int, StationMonitorPtr> monitors = boards();
    Ride() {
        JourneyTracker::Ride ride;
        const Journey run = longRun();
        // longRun gives every stop a diva, so there is a value to dereference.
        ride.boardDiva = *run.stops[run.current].diva;
        ride.line = run.line;
        ride.planned = run.stops[run.current].departure;
        ride.towards = run.towards;
        ride.fallback = run;
        ride.destinationDiva = run.stops[50].diva;
        // The constructor then runs the event loop until loading() turns false, so no loading
        // falls into the timed loops.
        tracker = std::make_unique<JourneyTracker>(ride, nullptr, nullptr, nullptr);
        while (tracker->loading()) QCoreApplication::processEvents();
    }
};

void BM_RideRecompute(benchmark::State& state) {
    Ride ride;
    int others = 0;
    for (auto _ : state) {
        const JourneyView::Frame f = JourneyView::frame(*ride.tracker, kNow, ride.monitors, QStringLiteral("Praterstern"),
                                                        nullptr, std::nullopt, false, false);
        // What the view-model hands to its lists.
        QVariantList maps;
        // The conversion to maps is timed on purpose; the baseline has no such step.
        for (const JourneyView::Row& r : f.rows.rows) maps.append(r.toMap());
        for (const JourneyView::Dot& d : f.rows.others) maps.append(d.toMap());
        benchmark::DoNotOptimize(maps);
        benchmark::DoNotOptimize(f.card.toMap());
        // Reported as a counter to show how many other vehicles the measured frame held; at 0 the
        // comparison with the baseline would mean little.
        others = int(f.others.size());
    }
    state.counters["others"] = others;
}

void BM_RideRecompute_Baseline(benchmark::State& state) {
    Ride ride;
    // Worked out once, outside the loop, so that the baseline times the estimate of the other
    // vehicles and not the position.
    const JourneyPosition position = ride.tracker->positionAt(kNow);
    for (auto _ : state)
        benchmark::DoNotOptimize(LineLive::others(*ride.tracker->journey(), ride.monitors, kNow,
                                                  QStringLiteral("Praterstern"), position.nextIndex()));
}

// A window with the ride map in it, filled or empty. The window is declared after the engine and
// so is destroyed before it.
struct MapScene {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
    MapView* map = nullptr;

    explicit MapScene(bool full) {
        // Lets the engine resolve "import Kolvane" in the scene below.
        engine.addImportPath(QStringLiteral(KOLVANE_QML_DIR));
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Kolvane
            Item {
                width: 430; height: 900
                property var picture: ({})
                JourneyMap { objectName: "ride"; anchors.fill: parent; picture: parent.picture; lineColor: "#C00808" }
            })", QUrl());
        window = std::make_unique<QQuickWindow>();
        window->resize(430, 900);
        root = qobject_cast<QQuickItem*>(component.create());
        if (!root) {
            fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::abort();
        }
        // The scene's root is a plain Item, which is drawn only once it hangs under a window's
        // content item.
        root->setParentItem(window->contentItem());
        map = root->findChild<MapView*>(QStringLiteral("rideMapView"));
        // Tiles cost the same with or without the ride: both frames leave them out.
        for (QQuickItem* layer : map->childItems())
            if (layer->inherits("TileLayer")) layer->setVisible(false);
        if (full) {
            const Journey run = longRun();
            QList<OtherVehicle> others;
            for (int i = 0; i < 20; ++i) {
                OtherVehicle o;
                // Multiplication and remainder come before the addition: i = 0 gives 1, i = 19
                // gives 58. The fractions cycle through 0.3 to 0.7.
                o.index = 1 + i * 3 % 59;
                o.fraction = 0.3 + (i % 5) * 0.1;
                others << o;
            }
            root->setProperty("picture", JourneyView::mapPicture(run, 50, {24, 0.5}, others).toMap());
        } else {
            // The same map with nothing on it.
            JourneyView::MapPicture empty;
            empty.noData = false;
            root->setProperty("picture", empty.toMap());
        }
        // The position of stop 30 (48.18 + 0.030, 16.30 + 0.060), so the map is centred on the
        // middle of the run.
        map->moveTo(48.21, 16.36, 13);
        window->show();
    }
};

void mapFrame(benchmark::State& state, bool full) {
    MapScene scene(full);
    // The first grab pays for setting up the scene graph, which would otherwise count towards the
    // first iteration.
    scene.window->grabWindow();
    for (auto _ : state) {
        // A tiny step from the current longitude, under a centimetre on the ground, gives the map
        // a new position in each iteration while the picture stays practically the same.
        scene.map->moveTo(scene.map->latitude(), scene.map->longitude() + 1e-7);
        // grabWindow renders and reads the image back before it returns, so no wait for the
        // display is included; the read-back is part of both benchmarks.
        benchmark::DoNotOptimize(scene.window->grabWindow());
    }
}

void BM_RideMapFrame(benchmark::State& state) { mapFrame(state, true); }
void BM_RideMapFrame_Baseline(benchmark::State& state) { mapFrame(state, false); }

}  // namespace

BENCHMARK(BM_RideRecompute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RideRecompute_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RideMapFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RideMapFrame_Baseline)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // The platform is chosen when QGuiApplication is constructed, so the variable has to be set
    // before that. A platform already named by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never the public tile host.
    qputenv("KOLVANE_TILE_URL", "http://127.0.0.1:9/{z}/{y}/{x}.png");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
