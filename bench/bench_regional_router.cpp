// The regional rail router on the schematic rail timetable of the test data with the planner's answers already
// in the response cache (warmed once against the fake operator server), so what is measured
// is the router's own work: candidate stations, the connection scans and the assembly.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include <benchmark/benchmark.h>
#include <qcorotask.h>

#include "api/efa_api.h"
#include "api/http.h"
#include "bench_util.h"
#include "data/station_repository.h"
#include "fake_server.h"
#include "services/regional_router.h"

namespace {

// Takes a path relative to the source folder. Text that is not a JSON object gives an empty object
// rather than an error.
QJsonObject read(const char* path) {
    return QJsonDocument::fromJson(BenchUtil::readFile(QStringLiteral(KOLVANE_SOURCE_DIR "/") + path)).object();
}

// One 20-minute ride near the asked time, leaving after it or arriving before it.
QByteArray answer(const FakeRequest& r) {
    const QDateTime at(QDate::fromString(r.value("itdDate"), "yyyyMMdd"), QTime::fromString(r.value("itdTime"), "HHmm"));
    const bool arrival = r.value("itdTripDateTimeDepArr") == QLatin1String("arr");
    // The ride takes 20 minutes and keeps 2 minutes clear of the asked time. Asked to arrive by
    // 18:00 it runs from 17:38 to 17:58; asked to leave at 08:00 it runs from 08:02 to 08:22.
    const QDateTime dep = arrival ? at.addSecs(-22 * 60) : at.addSecs(120);
    // Both ends share one name and position; only their times differ.
    const auto point = [](const QDateTime& t) {
        return QJsonObject{{"name", "X"},
                           {"ref", QJsonObject{{"coords", "16.37000,48.20000"}}},
                           {"dateTime", QJsonObject{{"date", t.toString("dd.MM.yyyy")}, {"time", t.toString("HH:mm")}}}};
    };
    const QJsonObject leg{{"mode", QJsonObject{{"type", 4}, {"code", 4}, {"number", "D"}}},
                          {"points", QJsonArray{point(dep), point(dep.addSecs(1200))}}};
    const QJsonObject trip{{"interchange", 0}, {"legs", QJsonArray{leg}}};
    return QJsonDocument(QJsonObject{{"trips", QJsonArray{trip}}}).toJson(QJsonDocument::Compact);
}

// The order of the members matters: they are destroyed from the last to the first, so the router
// goes before the api it points to, and the api before its client.
struct Setup {
    FakeOperatorServer server;
    JsonClient client;
    std::unique_ptr<EfaApi> api;
    std::unique_ptr<RegionalRouter> router;

    Setup() {
        // The server must listen before baseUrl() is read for the api below.
        server.listen();
        server.setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
            return FakeResponse::json(answer(r));
        });
        api = std::make_unique<EfaApi>(&client, server.baseUrl());
        router = std::make_unique<RegionalRouter>(
            api.get(), StationRepository::assemble(read("assets/data/stations.json"), read("tests/data/trains.json"), nullptr));
    }
};

// Built on first use, which is after main() has created the application object, and then shared by
// all benchmarks.
Setup& setup() {
    static Setup s;
    return s;
}

// A bare coordinate with no station number, unlike the two stations below, so the router has to
// find stations for this end itself.
const Place kCity(PlaceType::coord, "Pin", std::nullopt, std::nullopt, 48.2005, 16.3695);
const Place kBaden = Place::station(430310100, "Baden", 48.00406, 16.242735);
const Place kNeustadt = Place::station(430521000, "Wiener Neustadt", 47.811304, 16.23362);

// The argument picks the question: 0 leaves at 08:00, 1 arrives by 18:00. Date and times are
// constants, so the timed calls ask exactly what the warming call asked and find its answers in
// the cache.
void run(benchmark::State& state, const Place& from, const Place& to) {
    Setup& s = setup();
    const bool arrival = state.range(0) != 0;
    const QDateTime time(QDate(2026, 12, 16), QTime(arrival ? 18 : 8, 0));
    // Warm the response cache: every request the router makes is then answered at once.
    QList<Trip> trips = QCoro::waitFor(s.router->trips(from, time, to, arrival));
    if (trips.isEmpty()) {
        state.SkipWithError("no trips");
        return;
    }
    for (auto _ : state) {
        // waitFor() runs the event loop until the coroutine ends, so that loop's work is timed
        // too.
        trips = QCoro::waitFor(s.router->trips(from, time, to, arrival));
        benchmark::DoNotOptimize(trips);
    }
    state.counters["trips"] = double(trips.size());
}

void BM_FromCity(benchmark::State& state) { run(state, kCity, kBaden); }
void BM_ToCity(benchmark::State& state) { run(state, kBaden, kCity); }
void BM_Outside(benchmark::State& state) { run(state, kBaden, kNeustadt); }

}  // namespace

// Counts the CPU time of the whole process, so work on other threads is included.
BENCHMARK(BM_FromCity)->Arg(0)->Arg(1)->ArgName("arrival")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ToCity)->Arg(0)->Arg(1)->ArgName("arrival")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Outside)->Arg(0)->Arg(1)->ArgName("arrival")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
