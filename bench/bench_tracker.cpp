// The ride screen asks a tracker for the vehicle's position and the next change on every
// clock tick: both on a 40-stop run with live times at a few stops.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "services/journey_tracker.h"

namespace {

JourneyTracker::Ride fortyStops(LineKind kind) {
    const QDateTime start(QDate(2026, 12, 15), QTime(8, 0));
    Journey run;
    run.line = QStringLiteral("U6");
    run.kind = kind;
    for (int i = 0; i < 40; ++i) {
        JourneyStop s;
        s.diva = 60200100 + i;
        s.name = QStringLiteral("Stop %1").arg(i);
        s.arrival = start.addSecs(90 * i);
        s.departure = s.arrival.addSecs(20);
        run.stops << s;
    }
    run.current = 3;
    JourneyTracker::Ride ride;
    ride.boardDiva = 60200103;
    ride.line = run.line;
    ride.planned = run.stops[3].departure;
    ride.fallback = run;
    ride.initialReal = ride.planned.addSecs(75);  // a live time at the boarding stop
    return ride;
}

void positionAndNextChange(benchmark::State& state) {
    // No clients: the run is the one handed over and nothing is polled.
    JourneyTracker tracker(fortyStops(state.range(0) ? LineKind::metro : LineKind::tram), nullptr, nullptr, nullptr);
    // Moments spread over the whole ride, so every stop of the walk is met; made beforehand,
    // as the screen gets them from the clock.
    const QDateTime start(QDate(2026, 12, 15), QTime(8, 0));
    QList<QDateTime> moments;
    for (int i = 0; i < 100; ++i) moments << start.addSecs((i * 37) % 3700);
    qsizetype step = 0;
    for (auto _ : state) {
        const QDateTime& t = moments[step++ % moments.size()];
        const JourneyPosition pos = tracker.positionAt(t);
        const QDateTime next = tracker.nextChangeAfter(t);
        benchmark::DoNotOptimize(pos);
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(positionAndNextChange)->Arg(0)->Arg(1)->ArgName("metro")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The zone the tests run in; without TZ every local-time conversion re-reads the system's
    // zone file.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "Europe/Vienna");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
