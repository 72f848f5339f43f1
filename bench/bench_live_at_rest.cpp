// The application at rest with something live on screen: the process's CPU share (of one
// core) over 10 s, and the frames swapped, with each of these shown and the clock standing
// still: the favourites tab with a starred station whose board has a departure leaving now
// (a real recorded answer of the operator, moved to the driver's clock), the route tab with
// the results of one search (its "Live" dot), the nearby list with its live card, and the
// nearby map with the user's dot; the route tab with nothing live; and an empty window of
// the same size (_Baseline). Each at the default window size and at 1280 x 1000.
//
// Run it in a real X window (make bench does, under Xvfb): its OpenGL is then a software
// rasterizer, as on many virtual and remote desktops, where a frame of the whole window
// costs tens of milliseconds.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "../tests/unit/efa_answers.h"
#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "at_rest.h"
#include "bench_util.h"
#include "fake_position_source.h"
#include "models/trip.h"
#include "monitor_answers.h"
#include "screen_tiles.h"
#include "screenshot.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "services/planner_controller.h"
#include "utils/format.h"

namespace {

constexpr int kRestMs = 10'000;
const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
// The recorded board: trams 6 and 11 at Absberggasse.
const QString kRecorded = QStringLiteral("fixtures/realtime/monitor-stop-3435-data.json");
constexpr int kAbsberggasse = 60201910;
constexpr double kFixLat = 48.2081, kFixLon = 16.3716;

int heightFor(int width) { return width > Screens::kDefaultWidth ? Screens::kWideHeight : Screens::kDefaultHeight; }

// `at` as the operator writes it, in local time with its offset ("+0100").
QString stamp(const QDateTime& at) {
    const QDateTime local = at.toLocalTime();
    const int minutes = local.offsetFromUtc() / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1%2%3")
               .arg(minutes < 0 ? u'-' : u'+')
               .arg(std::abs(minutes) / 60, 2, 10, QLatin1Char('0'))
               .arg(std::abs(minutes) % 60, 2, 10, QLatin1Char('0'));
}

// Every time stamp of `answer` moved by one offset, so that its earliest real departure
// leaves 30 s after `now`: a departure shown as leaving now, the others after it. Empty
// when the answer has no real departure.
QByteArray movedTo(const QByteArray& answer, const QDateTime& now) {
    static const QRegularExpression stamps(QStringLiteral(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d{4})"));
    QDateTime first;
    const QJsonArray monitors = QJsonDocument::fromJson(answer)["data"]["monitors"].toArray();
    for (const QJsonValue& monitor : monitors)
        for (const QJsonValue& line : monitor["lines"].toArray())
            for (const QJsonValue& departure : line["departures"]["departure"].toArray()) {
                const QDateTime real = parseIsoTime(departure["departureTime"]["timeReal"].toString());
                if (real.isValid() && (!first.isValid() || real < first)) first = real;
            }
    if (!first.isValid()) return {};
    const qint64 shift = first.secsTo(now.addSecs(30));
    const QString text = QString::fromUtf8(answer);
    QString out;
    qsizetype at = 0;
    for (auto it = stamps.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at) + stamp(parseIsoTime(m.captured()).addSecs(shift));
        at = m.capturedEnd();
    }
    return (out + text.mid(at)).toUtf8();
}

// The starred station's board: the recorded one, or without the shared folder one of our own
// with a tram leaving now.
QByteArray liveBoard() {
    const QByteArray recorded = BenchUtil::readFile(BenchUtil::sharedPath(kRecorded));
    if (!recorded.isEmpty()) {
        const QByteArray moved = movedTo(recorded, AppDriver::kStart);
        if (!moved.isEmpty()) return moved;
    }
    const auto live = [](int seconds) {
        const QDateTime at = AppDriver::kStart.addSecs(seconds);
        return MonitorDeparture{seconds / 60, at, at, MonitorVehicle{}};
    };
    return monitorAnswer({{QString::number(kAbsberggasse),
                           {{"6", "Geiereckstraße", "H", "ptTram", {live(30), live(270)}},
                            {"11", "Kaiserebersdorf", "H", "ptTram", {live(200)}}}}});
}

using namespace EfaAnswers;

// Three connections from the asked time, the first with a live start.
QByteArray tripAnswer(const FakeRequest& r) {
    const QDateTime t = requestTime(r);
    const auto leg = [](const QString& line, const QDateTime& from, int minutes, int late = 0) {
        Leg l;
        l.line = line;
        l.departure = from;
        l.arrival = from.addSecs(minutes * 60);
        l.walkMinutes = line.isEmpty() ? minutes : 0;
        l.from = QStringLiteral("Stephansplatz");
        l.to = QStringLiteral("Gumpendorfer Straße");
        if (late) l.realDeparture = from.addSecs(late * 60);
        return l;
    };
    return trips({{leg({}, t.addSecs(60), 3), leg("U3", t.addSecs(300), 8, 1)},
                  {leg("13A", t.addSecs(240), 14, 1)},
                  {leg({}, t.addSecs(60), 6), leg("U6", t.addSecs(600), 12)}});
}

struct Rest {
    double fps = 0;
    double cpuPercent = 0;  // of one core
    int live = 0;           // looping phases that tick and can be seen
};

Rest measure(QQuickWindow* window) {
    Rest r;
    for (const AtRest::Runner& runner : AtRest::runners(window)) r.live += runner.seen && runner.inView;
    QElapsedTimer wall;
    const double cpu = AtRest::cpuSeconds();
    wall.start();
    const int frames = AtRest::framesOver(window, kRestMs);
    const double seconds = wall.nsecsElapsed() / 1e9;
    r.fps = frames / seconds;
    r.cpuPercent = 100 * (AtRest::cpuSeconds() - cpu) / seconds;
    return r;
}

bool resize(QQuickWindow* window, int width) {
    const int height = heightFor(width);
    window->resize(width, height);
    return QTest::qWaitFor([&] { return window->width() == width && window->height() == height; }, 5000) &&
           Screens::waitForFrame(window);
}

// Answers on their way arrive, the navigator settles and the last frame is drawn.
void settle(AppDriver& driver) {
    (void)driver.advanceUntil([] { return false; }, 500);
    driver.waitSettled();
    Screens::waitForFrame(driver.window());
    QTest::qWait(1000);
}

void report(benchmark::State& state, const Rest& r) {
    state.counters["cpu_pct"] = r.cpuPercent;
    state.counters["fps"] = r.fps;
    state.counters["live"] = r.live;
    state.SetIterationTime(r.cpuPercent / 100 * kRestMs / 1000);
}

AppOptions withFix() {
    AppOptions options;
    options.systemLanguages = QStringList{"de-AT"};
    options.positionSource = [](QObject* parent) {
        auto* source = new FakePositionSource(parent);
        source->fixWhenRequested = FakePositionSource::at(kFixLat, kFixLon);
        return source;
    };
    return options;
}

// Starts the application, lets `show` put the screen up, and measures it at rest at the
// width of the benchmark's argument. `ready` tells whether the screen shows what it should.
void live(benchmark::State& state, AppOptions options, const std::function<bool(AppDriver&)>& show,
          const std::function<std::optional<FakeResponse>(const FakeRequest&)>& handler = {}, bool wantLive = true) {
    for (auto _ : state) {
        AppDriver driver;
        if (handler) driver.setHandler(handler);
        if (!driver.start(QStringLiteral("light"), QStringLiteral("de"), std::move(options))) {
            state.SkipWithError("the application did not start");
            return;
        }
        if (!resize(driver.window(), int(state.range(0))) || !show(driver)) {
            state.SkipWithError("the screen did not show what it should");
            return;
        }
        settle(driver);
        const Rest r = measure(driver.window());
        if (wantLive != (r.live > 0)) {
            state.SkipWithError(wantLive ? "nothing live on screen" : "something live on screen");
            return;
        }
        report(state, r);
    }
}

void BM_LiveAtRest_Favorites(benchmark::State& state) {
    const QByteArray board = liveBoard();
    live(
        state, withFix(),
        [](AppDriver& driver) {
            driver.app()->scope()->favorites()->addFavorite(kAbsberggasse);
            return driver.click(QStringLiteral("navTab3")) &&
                   driver.advanceUntil([&] { return driver.item(QStringLiteral("pillBox")) != nullptr; }, 10'000);
        },
        [board](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == kMonitor && r.values(QStringLiteral("diva")).contains(QString::number(kAbsberggasse)))
                return FakeResponse::json(board);
            return std::nullopt;
        });
}

void BM_LiveAtRest_Route(benchmark::State& state) {
    live(
        state, withFix(),
        [](AppDriver& driver) {
            AppScope* scope = driver.app()->scope();
            if (!AppDriver::waitFor([&] { return scope->location()->hasFix(); }, 10'000)) return false;
            scope->planner()->setTo(Place::station(60200470, QStringLiteral("Gumpendorfer Straße"), 48.1906, 16.3378));
            scope->planner()->startSearch(scope->location());
            return driver.advanceUntil([&] { return driver.item(QStringLiteral("routeLiveText")) != nullptr; }, 30'000);
        },
        [](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == kTripPath) {
                if (r.value(QStringLiteral("routeType")) != QLatin1String("LEASTTIME"))
                    return FakeResponse::json(R"({"trips":null})");
                return FakeResponse::json(tripAnswer(r));
            }
            return std::nullopt;
        });
}

// The nearby tab with a fix, on its map or (`list`) its list.
std::function<bool(AppDriver&)> nearby(bool list) {
    return [list](AppDriver& driver) {
        if (!AppDriver::waitFor([&] { return driver.app()->scope()->location()->hasFix(); }, 10'000)) return false;
        if (!driver.click(QStringLiteral("navTab0")) || !driver.waitForItem(QStringLiteral("nearbyMap"))) return false;
        if (!list) return Screens::waitForTiles(driver.window()) && driver.item(QStringLiteral("userMarkerDot"));
        return driver.click(QStringLiteral("modeButton")) &&
               driver.advanceUntil([&] { return driver.item(QStringLiteral("nextDepartureCard")) != nullptr; }, 10'000);
    };
}

ScreenTiles* tiles = nullptr;

void BM_LiveAtRest_NearbyList(benchmark::State& state) {
    tiles->begin();
    live(state, withFix(), nearby(true));
    tiles->end();
}

void BM_LiveAtRest_NearbyMap(benchmark::State& state) {
    tiles->begin();
    live(state, withFix(), nearby(false));
    tiles->end();
}

// The route tab as it opens, without a position: nothing live.
void BM_NothingLiveAtRest(benchmark::State& state) {
    AppOptions options;
    options.systemLanguages = QStringList{"de-AT"};
    live(state, options, [](AppDriver& driver) { return driver.waitForItem(QStringLiteral("routeScreen")); }, {}, false);
}

// An empty Material window of the same size.
void BM_LiveAtRest_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        QQmlApplicationEngine engine;
        engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                        "ApplicationWindow { width: 430; height: 900; visible: true; title: \"Kolvane\" }");
        auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        if (!window || !Screens::waitForFrame(window) || !resize(window, int(state.range(0)))) {
            state.SkipWithError("no window");
            return;
        }
        QTest::qWait(500);
        report(state, measure(window));
    }
}

}  // namespace

#define KOLVANE_LIVE_BENCH(fn) \
    BENCHMARK(fn)->Arg(Screens::kDefaultWidth)->Arg(Screens::kWideWidth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
KOLVANE_LIVE_BENCH(BM_LiveAtRest_Favorites);
KOLVANE_LIVE_BENCH(BM_LiveAtRest_Route);
KOLVANE_LIVE_BENCH(BM_LiveAtRest_NearbyList);
KOLVANE_LIVE_BENCH(BM_LiveAtRest_NearbyMap);
KOLVANE_LIVE_BENCH(BM_NothingLiveAtRest);
KOLVANE_LIVE_BENCH(BM_LiveAtRest_Baseline);

int main(int argc, char** argv) {
    // Nothing leaves this machine: tiles come from a local fake server, their cache, like the
    // runtime folder, is a fresh temporary one.
    QTemporaryDir scratch;
    BenchUtil::useScratchFolders(scratch);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    ScreenTiles screenTiles;
    if (!screenTiles.start()) return 1;
    tiles = &screenTiles;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
