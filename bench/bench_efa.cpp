// Reading a planner trip answer of six trips with long drawn paths, next to the plain JSON
// decode of the same bytes (the floor any reader of it pays). The decode-and-parse run also
// times its two parts apart and reports their sum against the decode alone, from one run.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "api/efa_parse.h"
#include "bench_util.h"

namespace {

constexpr int kTrips = 6;
constexpr int kPathPoints = 2500;  // per vehicle leg
constexpr int kSequenceStops = 30;

// Six copies of the walk-and-tram trip of the test fixture, each with a long path and stop
// sequence, as the planner sends them for a trip across the city.
QByteArray buildAnswer() {
    const QByteArray fixture =
        BenchUtil::readFile(QStringLiteral(KOLVANE_SOURCE_DIR "/tests/fixtures/efa/trips.json"));
    if (fixture.isEmpty()) return {};
    const QJsonObject base =
        QJsonDocument::fromJson(fixture).object().value("trips").toObject().value("trip").toArray().at(0).toObject();
    QJsonArray legs = base.value("legs").toArray();
    QJsonObject tram = legs.at(1).toObject();
    const QJsonObject seqStop = tram.value("stopSeq").toArray().at(0).toObject();

    QJsonArray trips;
    for (int t = 0; t < kTrips; ++t) {
        QString path;
        for (int i = 0; i < kPathPoints; ++i)
            path += QStringLiteral("%1,%2 ").arg(16.3 + i * 1e-5 + t * 1e-3, 0, 'f', 5).arg(48.2 + i * 1e-5, 0, 'f', 5);
        QJsonArray seq;
        for (int i = 0; i < kSequenceStops; ++i) {
            QJsonObject stop = seqStop;
            QJsonObject ref = stop.value("ref").toObject();
            ref.insert("id", QString::number(60200000 + i));
            ref.insert("depDateTime", QStringLiteral("20240301 %1:%2")
                                          .arg(8 + (t * 10 + i) / 60, 2, 10, QLatin1Char('0'))
                                          .arg((t * 10 + i) % 60, 2, 10, QLatin1Char('0')));
            stop.insert("ref", ref);
            stop.insert("name", QStringLiteral("Wien Haltestelle %1").arg(i));
            seq.append(stop);
        }
        QJsonObject leg = tram;
        leg.insert("path", path);
        leg.insert("stopSeq", seq);
        QJsonArray tripLegs{legs.at(0), leg, leg};
        QJsonObject trip = base;
        trip.insert("legs", tripLegs);
        trips.append(trip);
    }
    return QJsonDocument(QJsonObject{{"trips", QJsonObject{{"trip", trips}}}}).toJson(QJsonDocument::Compact);
}

const QByteArray& answer() {
    static const QByteArray bytes = buildAnswer();
    return bytes;
}

}  // namespace

static void BM_ParseTripAnswer(benchmark::State& state) {
    const QByteArray& bytes = answer();
    if (bytes.isEmpty()) {
        state.SkipWithError("tests/fixtures/efa/trips.json is missing");
        return;
    }
    using Clock = BenchUtil::ThreadClock;
    Clock::duration decode{}, parse{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const QJsonObject decoded = QJsonDocument::fromJson(bytes).object();
        const auto t1 = Clock::now();
        const QList<Trip> trips = EfaParse::trips(decoded);
        const auto t2 = Clock::now();
        decode += t1 - t0;
        parse += t2 - t1;
        if (trips.size() != kTrips) state.SkipWithError("unexpected trip count");
        benchmark::DoNotOptimize(trips);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["bytes"] = double(bytes.size());
    const double n = double(state.iterations());
    const double decodeUs = std::chrono::duration<double, std::micro>(decode).count() / n;
    const double parseUs = std::chrono::duration<double, std::micro>(parse).count() / n;
    state.counters["decode_us"] = decodeUs;
    state.counters["parse_us"] = parseUs;
    state.counters["vs_decode"] = (decodeUs + parseUs) / decodeUs;
}
BENCHMARK(BM_ParseTripAnswer)->Unit(benchmark::kMillisecond);

static void BM_ParseTripAnswer_Baseline(benchmark::State& state) {
    const QByteArray& bytes = answer();
    if (bytes.isEmpty()) {
        state.SkipWithError("tests/fixtures/efa/trips.json is missing");
        return;
    }
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_ParseTripAnswer_Baseline)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
