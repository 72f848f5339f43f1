// Ten simulated minutes of three screens' feeds on the virtual clock against the fake
// operator server: how many board requests go out, next to what the token budget allows.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>

#include "api/http.h"
#include "api/realtime_api.h"
#include "fake_server.h"
#include "monitor_answers.h"
#include "services/departure_service.h"
#include "services/monitor_feed.h"
#include "virtual_clock.h"

using namespace std::chrono_literals;

namespace {

const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
constexpr qint64 kSimulatedMs = 600'000;
// The virtual clock moves only in these steps, so recorded send times are multiples of 100 ms.
constexpr qint64 kStepMs = 100;

// Consecutive numbers: ids(4001, 8) gives 4001 to 4008.
QList<int> ids(int first, int count) {
    QList<int> out;
    for (int i = 0; i < count; ++i) out << first + i;
    return out;
}

struct Figures {
    int requests = 0;
    int budget = 0;
    int overBudget = 0;        // requests beyond what the tokens allowed at their moment
    qint64 minGapAfterBurst = 0;
    int burst = 0;             // requests the full bucket allows at once
    double meanBoardAgeS = 0;  // over all feeds, sampled every simulated second
    // Finished loads in the order of the feeds array: favourites, station, nearby.
    int loads[3] = {0, 0, 0};
};

Figures simulate() {
    Figures f;
    // Installed before the server, the client and the feeds are built, and outlives them all,
    // since locals are destroyed in reverse order.
    ScopedVirtualClock scoped;
    VirtualClock& clock = scoped.clock;
    const qint64 start = clock.nowMs();

    FakeOperatorServer server;
    // Without a listening server every figure stays zero.
    if (!server.listen()) return f;
    QList<qint64> sentAt;
    server.setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
        if (r.path != kMonitor) return std::nullopt;
        return FakeResponse::json(busBoardsFor(r));
    });
    QObject::connect(&server, &FakeOperatorServer::requestReceived, [&](const FakeRequest& r) {
        if (r.path == kMonitor) sentAt << clock.nowMs() - start;
    });

    JsonClient client;
    RealtimeApi api(&client, server.baseUrl());
    DepartureService service(&api, nullptr);
    MonitorFeed favourites(&service, 15s);
    MonitorFeed station(&service, 10s);
    MonitorFeed nearby(&service, 15s);
    MonitorFeed* feeds[3] = {&favourites, &station, &nearby};
    // The signal also comes while a load is still under way; only a change that leaves the feed
    // idle counts as a load.
    for (int i = 0; i < 3; ++i) QObject::connect(feeds[i], &MonitorFeed::changed, [&f, i, feeds] {
        if (!feeds[i]->loading()) ++f.loads[i];
    });

    // Lets real network traffic finish while virtual time stands still, so an answer arrives at
    // the virtual moment of its request. The first pass runs timers that are due, which may start
    // requests, before loading() is asked; the limit of 5 s is real time.
    const auto settle = [&] {
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents();
        while (api.loading() && t.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        QCoreApplication::processEvents();
    };

    // The three id ranges do not overlap, so no two feeds share a station. Their first requests
    // are recorded before the clock has moved.
    favourites.setStations(ids(4001, 8));
    station.setStations(ids(5001, 1));
    nearby.setStations(ids(6001, 6));
    settle();

    double ageSum = 0;
    int ageSamples = 0;
    for (qint64 at = 0; at < kSimulatedMs; at += kStepMs) {
        clock.advance(kStepMs);
        settle();
        // The step has already been taken, so the first sample falls at 1000 ms, when `at` is 900.
        // Each board weighs the same, so a feed with more boards counts for more in the mean.
        if ((at + kStepMs) % 1000 == 0) {
            for (MonitorFeed* feed : feeds) {
                for (const StationMonitorPtr& board : feed->monitors()) {
                    ageSum += double(clock.nowMs() - board->fetchedAt.toMSecsSinceEpoch()) / 1000.0;
                    ++ageSamples;
                }
            }
        }
    }

    f.requests = int(sentAt.size());
    const double pace = double(RealtimeApi::kMinInterval.count());
    f.budget = int(std::floor(RealtimeApi::kBurst + double(kSimulatedMs) / pace));
    f.burst = int(RealtimeApi::kBurst);
    for (int i = 0; i < f.requests; ++i) {
        // Tokens granted from the start up to this request, which is number i + 1. With a burst of
        // 3 and a pace of 10 s, a fifth request at 15 s would exceed the 4.5 allowed. The small
        // margin absorbs rounding.
        const double allowed = RealtimeApi::kBurst + double(sentAt[i]) / pace;
        if (double(i + 1) > allowed + 1e-9) ++f.overBudget;
    }
    // The upper limit for the search below; it stands if too few requests went out to measure a
    // gap.
    f.minGapAfterBurst = kSimulatedMs;
    // With a burst of 3 the first gap measured lies between the fourth and fifth requests.
    for (int i = std::max(1, f.burst + 1); i < f.requests; ++i)
        f.minGapAfterBurst = std::min(f.minGapAfterBurst, sentAt[i] - sentAt[i - 1]);
    f.meanBoardAgeS = ageSamples ? ageSum / ageSamples : 0;
    return f;
}

void BM_TenMinutesOfThreeFeeds(benchmark::State& state) {
    Figures f;
    for (auto _ : state) f = simulate();
    state.counters["requests"] = f.requests;
    state.counters["budget"] = f.budget;
    state.counters["over_budget"] = f.overBudget;
    state.counters["burst"] = f.burst;
    state.counters["min_gap_after_burst_s"] = double(f.minGapAfterBurst) / 1000.0;
    state.counters["mean_board_age_s"] = f.meanBoardAgeS;
    state.counters["loads_favourites"] = f.loads[0];
    state.counters["loads_station"] = f.loads[1];
    state.counters["loads_nearby"] = f.loads[2];
    std::printf("monitor requests in 600 s: %d (token budget %d, over budget %d); burst %d, then at least %.1f s apart; "
                "mean board age %.1f s; loads favourites/station/nearby %d/%d/%d\n",
                f.requests, f.budget, f.overBudget, f.burst, double(f.minGapAfterBurst) / 1000.0, f.meanBoardAgeS,
                f.loads[0], f.loads[1], f.loads[2]);
}
// One iteration is enough: the counters are the result, while the reported time is just how long
// the simulation took to run.
BENCHMARK(BM_TenMinutesOfThreeFeeds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The event loop that settle() drives needs the application object first.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
