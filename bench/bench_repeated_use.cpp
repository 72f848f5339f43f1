// Repeated use: the nearby map opened and closed a few hundred times in one run, and a
// planned trip's page (with its map) likewise, with base-map tiles from the fake tile
// server; resident memory and the heap in use after the first 50 rounds and after the last.
// The goal: the level after the last within 5 % of the level after 50. The baseline runs the
// same rounds with no screen opened: what the harness alone adds.
// The trip page's tiles: the tile requests of each open of the page, against a plain map of
// the same size put straight where the page's map settles, opened as often.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <malloc.h>
#include <unistd.h>

#include "api/efa_parse.h"
#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "bench_util.h"
#include "fake_position_source.h"
#include "fixtures.h"
#include "screen_tiles.h"
#include "screenshot.h"
#include "services/location_service.h"
#include "services/shell_controller.h"
#include "widgets/map/map_layers.h"
#include "widgets/map/map_view.h"
#include "widgets/map/tile_loader.h"

namespace {

// The counter names in repeated() spell out the 50, so they have to follow any change of
// kWarmRounds.
constexpr int kRounds = 400;
constexpr int kWarmRounds = 50;
constexpr int kTileOpens = 40;

// The second field of statm is the number of resident pages: 51200 pages of 4096 bytes are 200 MB.
// An unreadable file gives 0, which the growth figure in repeated() checks for.
double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Bytes handed out by malloc and not yet freed. Unlike resident memory it leaves out freed space
// that the allocator keeps, so the two figures together tell a leak from fragmentation. Large
// blocks that malloc maps on their own are not in this field.
double heapMb() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// What the event loop does between two of the user's steps: answers arrive, deferred
// deletions run, a frame is drawn.
void idle(AppDriver& driver) {
    (void)driver.waitSettled();
    // deleteLater() normally waits for control to return to the event loop, which the harness does
    // not do between steps. Without this call closed pages would pile up and look like growth.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    (void)Screens::waitForFrame(driver.window());
}

// Both conditions are needed: an empty wanted() with fewer than two tiles ready does not count as
// loaded. It gives up after 15 seconds, and a missing layer fails at once.
bool tilesIn(AppDriver& driver) {
    auto* tiles = qobject_cast<TileLayer*>(driver.item(QStringLiteral("baseMapTiles")));
    return tiles && AppDriver::waitFor([&] { return tiles->readyCount() >= 2 && tiles->wanted().isEmpty(); }, 15000);
}

// Starts the application with a fixed language, theme and position, and returns only once the
// position has arrived, so no round has to wait for it.
bool start(AppDriver& driver) {
    AppOptions options;
    options.systemLanguages = QStringList{"de-AT"};
    options.positionSource = [](QObject* parent) {
        auto* source = new FakePositionSource(parent);
        source->fixWhenRequested = FakePositionSource::at(48.2081, 16.3716);
        return source;
    };
    if (!driver.start(QStringLiteral("dark"), QStringLiteral("de"), options)) return false;
    driver.app()->scope()->location()->startNow();
    return AppDriver::waitFor([&] { return driver.app()->scope()->location()->hasFix(); });
}

// `open` and `close` one round each; `rounds` rounds, the figures after kWarmRounds and after
// the last as counters.
void repeated(benchmark::State& state, const std::function<bool(AppDriver&)>& prepare,
              const std::function<bool(AppDriver&)>& open, const std::function<bool(AppDriver&)>& close) {
    for (auto _ : state) {
        // Declared before the driver, so the tile server outlives the application that loads from
        // it.
        ScreenTiles tiles;
        AppDriver driver;
        // The order counts: the tile server must be up before the application starts, and
        // `prepare` needs the running application. The first failure stops the chain.
        if (!tiles.start() || !tiles.begin() || !start(driver) || !prepare(driver)) {
            state.SkipWithError("the application did not start");
            return;
        }
        double rssWarm = 0, heapWarm = 0;
        qint64 apiRequests = 0, tileRequests = 0;
        QElapsedTimer wall;
        wall.start();
        for (int round = 1; round <= kRounds; ++round) {
            if (!open(driver) || !close(driver)) {
                state.SkipWithError(qPrintable(QStringLiteral("round %1 failed").arg(round)));
                return;
            }
            // The fake servers' logs are the harness's memory, not the application's.
            apiRequests += driver.server().requestCount();
            tileRequests += tiles.server().requestCount();
            driver.server().clearLog();
            tiles.server().clearLog();
            // Read after the logs were cleared above, at the same point of a round as the final
            // figures, so the two levels can be compared.
            if (round == kWarmRounds) {
                rssWarm = residentMb();
                heapWarm = heapMb();
            }
        }
        // Taken while the application still runs; after stop() the figures would show its shutdown
        // instead.
        const double rss = residentMb(), heap = heapMb();
        state.counters["rounds"] = kRounds;
        state.counters["api_requests_per_round"] = double(apiRequests) / kRounds;
        state.counters["tile_requests_per_round"] = double(tileRequests) / kRounds;
        // Shows how much of the memory is held by the tile cache, which may fill up without being
        // a leak.
        state.counters["tile_memory_mb"] = tiles.loader() ? tiles.loader()->memoryCacheBytes() / (1024.0 * 1024.0) : 0;
        state.counters["rss_after_50_mb"] = rssWarm;
        state.counters["rss_after_last_mb"] = rss;
        // From 200 MB to 207 MB is 3.5 %.
        state.counters["rss_growth_pct"] = rssWarm > 0 ? 100 * (rss - rssWarm) / rssWarm : 0;
        state.counters["heap_after_50_mb"] = heapWarm;
        state.counters["heap_after_last_mb"] = heap;

        // The clock was started after `prepare`, so starting the application is not in the time.
        // Nanoseconds are turned into the seconds that the library expects.
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
        driver.stop();
        tiles.end();
    }
}

QObject* nearbyModel(AppDriver& driver) {
    QQuickItem* screen = driver.anyItem(QStringLiteral("nearbyScreen"));
    return screen ? screen->property("model").value<QObject*>() : nullptr;
}

// toggleMap flips the view whatever it shows; `toMap` only says which result to check for. Calls
// must therefore alternate, and one made in the wrong state returns false.
bool toggleNearby(AppDriver& driver, bool toMap) {
    QObject* model = nearbyModel(driver);
    if (!model || !QMetaObject::invokeMethod(model, "toggleMap")) return false;
    idle(driver);
    return toMap ? driver.item(QStringLiteral("nearbyMap")) && tilesIn(driver) : !driver.item(QStringLiteral("nearbyMap"));
}

// Ends with the map open and its tiles loaded, the state from which the rounds of
// BM_NearbyMapOpenedAndClosed start.
bool nearbyTab(AppDriver& driver) {
    if (!driver.click(QStringLiteral("navTab0")) || !driver.waitForItem(QStringLiteral("nearbyMap"))) return false;
    idle(driver);
    return tilesIn(driver);
}

// value(0) gives a default Trip when the fixture holds none, where at(0) would fail.
Trip plannedTrip() {
    const QList<Trip> trips = EfaParse::trips(QJsonDocument::fromJson(Fixtures::read("efa/trip-real.json")).object());
    return trips.value(0);
}

// The window's openTrip is called by name with its argument wrapped in a QVariant, as functions
// written in QML take theirs. Success means the page is there and its map has its tiles.
bool openTrip(AppDriver& driver, const Trip& trip) {
    if (!QMetaObject::invokeMethod(driver.window(), "openTrip", Q_ARG(QVariant, QVariant::fromValue(trip)))) return false;
    if (!driver.waitForItem(QStringLiteral("tripDetailScreen"))) return false;
    idle(driver);
    return driver.item(QStringLiteral("tripMapView")) && tilesIn(driver);
}

bool closeTrip(AppDriver& driver) {
    if (!QMetaObject::invokeMethod(driver.window(), "popToHome")) return false;
    if (!AppDriver::waitFor([&] { return driver.depth() == 1; })) return false;
    idle(driver);
    // Checked after idle(), when the deferred deletions have run: the page must be gone, not
    // merely left behind on the stack.
    return !driver.anyItem(QStringLiteral("tripDetailScreen"));
}

bool favoritesTab(AppDriver& driver) {
    driver.app()->scope()->shell()->go(ShellController::Favorites);
    return driver.waitForItem(QStringLiteral("favoritesScreen"));
}

void BM_NearbyMapOpenedAndClosed(benchmark::State& state) {
    // nearbyTab leaves the map open, so a round runs the other way about: its `open` step closes
    // the map and its `close` step opens it again.
    repeated(state, nearbyTab, [](AppDriver& d) { return toggleNearby(d, false); },
             [](AppDriver& d) { return toggleNearby(d, true); });
}

void BM_TripPageOpenedAndClosed(benchmark::State& state) {
    const Trip trip = plannedTrip();
    repeated(state, favoritesTab, [trip](AppDriver& d) { return openTrip(d, trip); }, closeTrip);
}

void BM_RepeatedUse_Baseline(benchmark::State& state) {
    // Idles twice per round, as the opening and closing steps of the other benchmarks do, so the
    // difference is what the screens add.
    repeated(state, [](AppDriver&) { return true; },
             [](AppDriver& d) {
                 idle(d);
                 return true;
             },
             [](AppDriver& d) {
                 idle(d);
                 return true;
             });
}

// The same wait as tilesIn(), but for a given layer, since the baseline's plain map is not looked
// up by name. Null counts as a failure.
bool tilesSettled(TileLayer* tiles) {
    return tiles && AppDriver::waitFor([&] { return tiles->readyCount() >= 2 && tiles->wanted().isEmpty(); }, 15000);
}

// Where the trip page's map settles, and its size.
struct Settled {
    double lat = 0, lon = 0, zoom = 0;
    QSizeF size;
    int tilesInView = 0;
};

// The map must not be null, and must be read before its page is closed. Callers ask after
// openTrip() has succeeded, when the map has its tiles and stands still.
Settled settledOf(const MapView* map) {
    const MapCamera& camera = map->camera();
    return {map->latitude(), map->longitude(), map->zoom(), map->size(),
            int(camera.visibleTiles(camera.tileZoom(TileLoader::kMaxNativeZoom)).size())};
}

// `open` and `close` kTileOpens times on a started application; the tile requests per open
// (and close) as a counter.
void tileOpens(benchmark::State& state, const std::function<bool(AppDriver&, ScreenTiles&)>& run) {
    // Only `run` is timed. In the baseline that includes the one opening of the real page, so the
    // request counters are the figures to compare, not the times.
    for (auto _ : state) {
        ScreenTiles tiles;
        AppDriver driver;
        if (!tiles.start() || !tiles.begin() || !start(driver) || !favoritesTab(driver)) {
            state.SkipWithError("the application did not start");
            return;
        }
        QElapsedTimer wall;
        wall.start();
        if (!run(driver, tiles)) {
            state.SkipWithError("an open failed");
            return;
        }
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
        driver.stop();
        tiles.end();
    }
}

void BM_TripPageTiles(benchmark::State& state) {
    const Trip trip = plannedTrip();
    tileOpens(state, [&](AppDriver& driver, ScreenTiles& tiles) {
        // Drops what was requested while the application started.
        tiles.server().clearLog();
        qint64 requests = 0;
        Settled settled;
        for (int round = 0; round < kTileOpens; ++round) {
            if (!openTrip(driver, trip)) return false;
            settled = settledOf(qobject_cast<MapView*>(driver.item(QStringLiteral("tripMapView"))));
            if (!closeTrip(driver)) return false;
            // Counted after closing, so requests made while the page goes away belong to its
            // round. 480 requests over 40 rounds would give 12 per open.
            requests += tiles.server().requestCount();
            tiles.server().clearLog();
        }
        state.counters["tile_requests_per_open"] = double(requests) / kTileOpens;
        state.counters["tiles_in_view"] = settled.tilesInView;
        state.counters["zoom"] = settled.zoom;
        return true;
    });
}

void BM_TripPageTiles_Baseline(benchmark::State& state) {
    const Trip trip = plannedTrip();
    tileOpens(state, [&](AppDriver& driver, ScreenTiles& tiles) {
        // Where the page's map settles, once.
        if (!openTrip(driver, trip)) return false;
        const Settled settled = settledOf(qobject_cast<MapView*>(driver.item(QStringLiteral("tripMapView"))));
        if (!closeTrip(driver)) return false;
        // The opening of the real page served only to learn the position, so its requests are
        // dropped.
        tiles.server().clearLog();
        QQmlComponent component(qmlEngine(driver.window()));
        component.setData("import QtQuick\nimport Kolvane\nMapView { z: 100; BaseMapTiles {} }", QUrl());
        qint64 requests = 0;
        for (int round = 0; round < kTileOpens; ++round) {
            // create() hands the item to its caller. setParentItem() below sets only the visual
            // parent, so this pointer stays the sole owner and reset() really deletes the map.
            std::unique_ptr<QQuickItem> plain(qobject_cast<QQuickItem*>(component.create()));
            auto* map = qobject_cast<MapView*>(plain.get());
            if (!map) return false;
            // Position and size are set before the map joins the window, so it does not first show
            // another place and ask for tiles there.
            map->moveTo(settled.lat, settled.lon, settled.zoom);
            map->setSize(settled.size);
            map->setParentItem(driver.window()->contentItem());
            idle(driver);
            if (!tilesSettled(map->findChild<TileLayer*>())) return false;
            // Deleted and idled before counting, to match the page's round, which is also counted
            // after its close.
            plain.reset();
            idle(driver);
            requests += tiles.server().requestCount();
            tiles.server().clearLog();
        }
        state.counters["tile_requests_per_open"] = double(requests) / kTileOpens;
        state.counters["tiles_in_view"] = settled.tilesInView;
        state.counters["zoom"] = settled.zoom;
        return true;
    });
}

}  // namespace

// One iteration already holds all rounds; more would start the whole application again. The time
// comes from SetIterationTime().
BENCHMARK(BM_NearbyMapOpenedAndClosed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TripPageOpenedAndClosed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RepeatedUse_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TripPageTiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TripPageTiles_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    // Nothing leaves this machine: the tiles come from the fake tile server, their cache and
    // the runtime folder are fresh temporary ones.
    QTemporaryDir scratch;
    // Done before the application object exists, so nothing has looked up the usual folders yet.
    // `scratch` is declared first and so is removed last.
    BenchUtil::useScratchFolders(scratch);
    QGuiApplication app(argc, argv);
    // The style has to be chosen before any QML that uses the controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
