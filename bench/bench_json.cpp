// Decoding a recorded realtime monitor answer, and a realistic 60-station answer built from the
// recorded ones: plain decode next to decode plus board parsing in the same run. The parse
// alone is what the UI thread pays (long bodies are decoded on a worker).
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <chrono>
#include <map>

#include "api/realtime_parse.h"
#include "bench_util.h"

namespace {

const QDateTime kNow(QDate(2025, 1, 12), QTime(5, 0));

struct Answer {
    QByteArray bytes;
    QList<int> ids;
    double plannedRepeatPct = 0;  // departures whose timetabled instant an earlier one had
};

// How many of the answer's timetabled times repeat an earlier one, in per cent: the parser
// converts each distinct one to local time once.
double plannedRepeatPct(const QJsonArray& monitors) {
    QSet<QString> distinct;
    qsizetype all = 0;
    for (const QJsonValue& monitor : monitors)
        for (const QJsonValue& line : monitor.toObject().value("lines").toArray())
            for (const QJsonValue& d : line.toObject().value("departures").toObject().value("departure").toArray()) {
                const QJsonValue planned = d.toObject().value("departureTime").toObject().value("timePlanned");
                if (!planned.isString()) continue;
                ++all;
                distinct.insert(planned.toString());
            }
    return all ? 100.0 * double(all - distinct.size()) / double(all) : 0;
}

// "yyyy-MM-ddTHH:mm:ss.zzz±hhmm" moved by `seconds`, in the same form and offset.
QString shifted(const QString& time, int seconds) {
    const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    const QDateTime wall = QDateTime::fromString(time.left(23), format).toUTC();  // wall-clock arithmetic
    if (!wall.isValid()) return time;
    return wall.addSecs(seconds).toString(format) + time.mid(23);
}

// A monitor with every departure time moved by `seconds`.
QJsonObject shiftedMonitor(QJsonObject monitor, int seconds) {
    QJsonArray lines = monitor.value("lines").toArray();
    for (qsizetype l = 0; l < lines.size(); ++l) {
        QJsonObject line = lines[l].toObject();
        QJsonObject holder = line.value("departures").toObject();
        QJsonArray departures = holder.value("departure").toArray();
        for (qsizetype i = 0; i < departures.size(); ++i) {
            QJsonObject departure = departures[i].toObject();
            QJsonObject time = departure.value("departureTime").toObject();
            for (const char* key : {"timePlanned", "timeReal"})
                if (time.contains(key)) time.insert(key, shifted(time.value(key).toString(), seconds));
            departure.insert("departureTime", time);
            departures[i] = departure;
        }
        holder.insert("departure", departures);
        line.insert("departures", holder);
        lines[l] = line;
    }
    monitor.insert("lines", lines);
    return monitor;
}

// 60 stations: the recorded stations' monitors again and again under new station ids. With
// `variants` above 1, the copies of one recorded station come with their times moved on by 0,
// 30, 60, … seconds in turn: timetabled times stay on their half-minute grid but repeat less.
// Three variants repeat about 80 % of the timetabled times, as a real answer of 60 stations
// does whose times spread over an hour or two; plain copies repeat more.
const Answer& sixtyStations(int variants = 1) {
    static std::map<int, Answer> answers;  // references stay valid as entries are added
    if (const auto it = answers.find(variants); it != answers.end()) return it->second;
    Answer& a = answers[variants];
    QList<QJsonArray> groups;  // the monitors of one recorded station
    for (const char* name : {"monitor-stop-4939-data.json", "monitor-stop-3435-data.json",
                             "monitor-stop-651-data.json", "monitor-stop-784-data.json"}) {
        const QByteArray bytes =
            BenchUtil::readFile(BenchUtil::sharedPath(QStringLiteral("fixtures/realtime/") + name));
        if (bytes.isEmpty()) return a;
        groups << QJsonDocument::fromJson(bytes).object().value("data").toObject().value("monitors").toArray();
    }
    QJsonArray monitors;
    for (int i = 0; i < 60; ++i) {
        const int id = 60210000 + i;
        const int shift = 30 * ((i / int(groups.size())) % variants);
        for (const QJsonValue& v : groups.at(i % groups.size())) {
            QJsonObject monitor = shift ? shiftedMonitor(v.toObject(), shift) : v.toObject();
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
    a.plannedRepeatPct = plannedRepeatPct(monitors);
    return a;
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
    const Answer& a = sixtyStations(int(state.range(0)));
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
    state.counters["planned_repeat_pct"] = a.plannedRepeatPct;
}
// Argument: variants of the copies (1: plain copies; 3: as many repeated timetabled times as a real answer).
BENCHMARK(BM_SixtyStationsDecodeAndParse)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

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
