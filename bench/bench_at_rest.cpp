// The application at rest: frames per second and CPU share of each home tab over 10 s,
// once every tab has been shown (with a live fix, a favourite station and a major
// disruption on a metro line, so that the map and the lines tab pulse), and again after a
// station, a line and a ride page were opened and closed; next to an empty window of the
// same size at rest. The application runs against the fake operator server on a clock that
// stands still, so nothing but animations can make it draw. Without a display the windows
// render offscreen.
//
// The goal, in % of one core over the stretch: a tab where nothing asks for frames at most
// kRestBoundPct, one with something live on it (the map's own dot, a line's pulse) at most
// kLiveBoundPct, as the live items at rest are measured (bench_live_at_rest). An empty
// window sleeps in its event loop at a few thousandths of a percent, too little to divide by.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "at_rest.h"
#include "bench_util.h"
#include "data/station_repository.h"
#include "fake_position_source.h"
#include "screenshot.h"
#include "services/favorites_store.h"
#include "widgets/navigator.h"

namespace {

constexpr int kRestMs = 10'000;
constexpr double kRestBoundPct = 0.1;
constexpr double kLiveBoundPct = 3.0;
constexpr int kKarlsplatz = 60200657;
constexpr int kStephansplatz = 60201234;

struct Rest {
    double fps = 0;
    double cpuPercent = 0;  // of one core
    int running = 0;        // animations that ask for frames, seen ones included
    int live = 0;           // of them those that can be seen, in view
};

Rest measure(QQuickWindow* window) {
    QElapsedTimer wall;
    const double cpu = AtRest::cpuSeconds();
    wall.start();
    const int frames = AtRest::framesOver(window, kRestMs);
    const double seconds = wall.nsecsElapsed() / 1e9;
    Rest r;
    r.fps = frames / seconds;
    r.cpuPercent = 100 * (AtRest::cpuSeconds() - cpu) / seconds;
    const QList<AtRest::Runner> runners = AtRest::runners(window);
    r.running = int(runners.size());
    for (const AtRest::Runner& runner : runners) r.live += runner.seen && runner.inView;
    return r;
}

// An empty Material window of the application's size, at rest.
Rest emptyWindow() {
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                    "ApplicationWindow { width: 430; height: 900; visible: true; title: \"Kolvane\" }");
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window || !Screens::waitForFrame(window)) return {};
    QTest::qWait(500);
    return measure(window);
}

QByteArray metroDisruption() {
    const QJsonArray infos{QJsonObject{{"name", "major_u2"},
                                       {"refTrafficInfoCategoryId", 2},
                                       {"title", "U2: Schadhaftes Fahrzeug"},
                                       {"relatedLines", QJsonArray{"U2"}}}};
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", infos}}}}).toJson(QJsonDocument::Compact);
}

// The answers on their way arrive, the navigator settles and the last frame is drawn.
void settle(AppDriver& driver) {
    (void)driver.advanceUntil([] { return false; }, 500);
    driver.waitSettled();
    Screens::waitForFrame(driver.window());
    QTest::qWait(500);
}

bool startApp(AppDriver& driver) {
    driver.setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
        if (r.path == QLatin1String("/ogd_realtime/trafficInfoList")) return FakeResponse::json(metroDisruption());
        return std::nullopt;
    });
    AppOptions options;
    options.systemLanguages = QStringList{"de-AT"};
    options.positionSource = [](QObject* parent) {
        auto* source = new FakePositionSource(parent);
        source->fixWhenRequested = FakePositionSource::at(48.2081, 16.3716);
        return source;
    };
    if (!driver.start(QStringLiteral("light"), QStringLiteral("de"), options)) return false;
    driver.app()->scope()->favorites()->addFavorite(kKarlsplatz);
    settle(driver);
    for (int tab : {0, 2, 3, 4, 1}) {
        driver.click(QStringLiteral("navTab%1").arg(tab));
        settle(driver);
    }
    return true;
}

void openAndCloseRidePages(AppDriver& driver) {
    const Station* station = driver.app()->repository()->byDiva(kStephansplatz);
    const QDateTime planned = AppDriver::kStart.addSecs(5 * 60);
    const QList<std::function<void()>> pages = {
        [station] { if (station) Navigator::instance()->openStation(*station); },
        [] { Navigator::instance()->openLine(QStringLiteral("U1")); },
        [planned] { Navigator::instance()->openJourney(kStephansplatz, QStringLiteral("U1"), planned, QStringLiteral("Leopoldau"), {}); },
    };
    for (const auto& open : pages) {
        open();
        AppDriver::waitFor([&] { return driver.depth() == 2; });
        settle(driver);
        QMetaObject::invokeMethod(driver.window(), "popToHome");
        AppDriver::waitFor([&] { return driver.depth() == 1; });
        settle(driver);
    }
}

// Each tab at rest, 10 s each, as counters: tabN_fps, tabN_cpu_pct, tabN_running and
// tabN_cpu_of_bound (its CPU share over the bound that holds for it: at most 1 keeps the
// goal); over_bound counts the tabs past theirs. The empty window's figures beside them.
void atRest(benchmark::State& state, bool pages) {
    for (auto _ : state) {
        const Rest empty = emptyWindow();
        AppDriver driver;
        if (!startApp(driver)) {
            state.SkipWithError("the application did not start");
            return;
        }
        if (pages) openAndCloseRidePages(driver);
        double routeCpu = 0;
        int overBound = 0;
        for (int tab : {1, 0, 2, 3, 4}) {
            driver.click(QStringLiteral("navTab%1").arg(tab));
            settle(driver);
            const Rest r = measure(driver.window());
            const std::string key = "tab" + std::to_string(tab);
            const double bound = r.live > 0 ? kLiveBoundPct : kRestBoundPct;
            state.counters[key + "_fps"] = r.fps;
            state.counters[key + "_cpu_pct"] = r.cpuPercent;
            state.counters[key + "_cpu_of_bound"] = r.cpuPercent / bound;
            state.counters[key + "_running"] = r.running;
            overBound += r.cpuPercent > bound;
            if (tab == 1) routeCpu = r.cpuPercent;
        }
        state.counters["over_bound"] = overBound;
        state.counters["rest_bound_pct"] = kRestBoundPct;
        state.counters["live_bound_pct"] = kLiveBoundPct;
        state.counters["empty_fps"] = empty.fps;
        state.counters["empty_cpu_pct"] = empty.cpuPercent;
        // The route tab's CPU seconds over the stretch.
        state.SetIterationTime(routeCpu / 100 * kRestMs / 1000);
    }
}

void BM_AtRestAfterTabs(benchmark::State& state) { atRest(state, false); }
void BM_AtRestAfterPages(benchmark::State& state) { atRest(state, true); }
void BM_AtRest_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        const Rest empty = emptyWindow();
        state.counters["fps"] = empty.fps;
        state.counters["cpu_pct"] = empty.cpuPercent;
        state.SetIterationTime(empty.cpuPercent / 100 * kRestMs / 1000);
    }
}

}  // namespace

BENCHMARK(BM_AtRestAfterTabs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AtRestAfterPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AtRest_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    // Nothing leaves this machine: tiles ask a closed local port, and their cache, like the
    // runtime folder, is a fresh temporary one.
    QTemporaryDir scratch;
    qputenv("KOLVANE_TILE_URL", "http://127.0.0.1:9/{z}/{y}/{x}.png");
    BenchUtil::useScratchFolders(scratch);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
