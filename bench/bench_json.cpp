// Decoding a recorded realtime monitor answer, and a realistic 60-station answer built from the
// recorded ones: plain decode next to decode plus board parsing in the same run. The parse
// alone is what the UI thread pays (long bodies are decoded on a worker).
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

#include "api/realtime_parse.h"
#include "bench_util.h"

namespace {

const QDateTime kNow(QDate(2025, 1, 12), QTime(5, 0));

struct Answer {
    QByteArray bytes;
    QList<int> ids;
};

// 60 stations: the recorded stations' monitors again and again under new station ids.
const Answer& sixtyStations() {
    static const Answer answer = [] {
        Answer a;
        QList<QJsonArray> groups;  // the monitors of one recorded station
        for (const char* name : {"monitor-stop-4939-data.json", "monitor-stop-3435-data.json",
                                 "monitor-stop-651-data.json", "monitor-stop-784-data.json"}) {
            const QByteArray bytes = BenchUtil::readFile(BenchUtil::sharedPath(QStringLiteral("fixtures/realtime/") + name));
            if (bytes.isEmpty()) return Answer{};
            groups << QJsonDocument::fromJson(bytes).object().value("data").toObject().value("monitors").toArray();
        }
        QJsonArray monitors;
        for (int i = 0; i < 60; ++i) {
            const int id = 60210000 + i;
            for (const QJsonValue& v : groups.at(i % groups.size())) {
                QJsonObject monitor = v.toObject();
                QJsonObject stop = monitor.value("locationStop").toObject();
                QJsonObject properties = stop.value("properties").toObject();
                properties.insert("name", QString::number(id));
                stop.insert("properties", properties);
                monitor.insert("locationStop", stop);
                monitors.append(monitor);
            }
            a.ids << id;
        }
        a.bytes = QJsonDocument(QJsonObject{{"data", QJsonObject{{"monitors", monitors}}}}).toJson(QJsonDocument::Compact);
        return a;
    }();
    return answer;
}

}  // namespace

static void BM_DecodeRecordedMonitor(benchmark::State& state) {
    const QByteArray bytes =
        BenchUtil::readFile(BenchUtil::sharedPath("fixtures/realtime/monitor-stop-4939-data.json"));
    if (bytes.isEmpty()) {
        state.SkipWithError("../shared/fixtures/realtime is absent");
        return;
    }
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_DecodeRecordedMonitor);

static void BM_SixtyStationsDecode(benchmark::State& state) {
    const Answer& a = sixtyStations();
    if (a.bytes.isEmpty()) {
        state.SkipWithError("../shared/fixtures/realtime is absent");
        return;
    }
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(a.bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.counters["KB"] = double(a.bytes.size()) / 1024.0;
}
BENCHMARK(BM_SixtyStationsDecode)->Unit(benchmark::kMicrosecond);

// Decode plus parse, with each part timed in thread CPU time, and what the parse adds in per cent of the decode.
static void BM_SixtyStationsDecodeAndParse(benchmark::State& state) {
    const Answer& a = sixtyStations();
    if (a.bytes.isEmpty()) {
        state.SkipWithError("../shared/fixtures/realtime is absent");
        return;
    }
    using Clock = BenchUtil::ThreadClock;
    Clock::duration decode{}, parse{};
    qsizetype departures = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const QJsonObject answer = QJsonDocument::fromJson(a.bytes).object();
        const auto t1 = Clock::now();
        const auto boards = RealtimeParse::monitors(answer, a.ids, kNow);
        const auto t2 = Clock::now();
        decode += t1 - t0;
        parse += t2 - t1;
        departures = 0;
        for (const auto& [id, board] : boards)
            for (const auto& line : board->lines) departures += line->departures.size();
        benchmark::DoNotOptimize(boards);
    }
    const double n = double(state.iterations());
    const double decodeUs = std::chrono::duration<double, std::micro>(decode).count() / n;
    const double parseUs = std::chrono::duration<double, std::micro>(parse).count() / n;
    state.counters["decode_us"] = decodeUs;
    state.counters["parse_us"] = parseUs;
    state.counters["parse_adds_pct"] = 100.0 * parseUs / decodeUs;
    state.counters["departures"] = double(departures);
}
BENCHMARK(BM_SixtyStationsDecodeAndParse)->Unit(benchmark::kMicrosecond);

// The UI thread's share: the answer arrives decoded from the worker and is parsed here.
static void BM_SixtyStationsParseOnUiThread(benchmark::State& state) {
    const Answer& a = sixtyStations();
    if (a.bytes.isEmpty()) {
        state.SkipWithError("../shared/fixtures/realtime is absent");
        return;
    }
    const QJsonObject answer = QJsonDocument::fromJson(a.bytes).object();
    for (auto _ : state) {
        auto boards = RealtimeParse::monitors(answer, a.ids, kNow);
        benchmark::DoNotOptimize(boards);
    }
}
BENCHMARK(BM_SixtyStationsParseOnUiThread)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
