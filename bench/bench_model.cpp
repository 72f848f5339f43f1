// Ordering the network's line names and building search keys for its station names: the two
// model operations that run over whole lists on every list screen and search keystroke.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

#include "bench_util.h"
#include "models/line.h"
#include "utils/format.h"

namespace {

// The first row is taken as the column heading and dropped. trimmed() also takes off the carriage
// return of a CRLF file, which would otherwise stick to the last cell. An empty text gives no
// rows, and the benchmarks then skip with an error.
QList<QStringList> csvRows(const QString& file) {
    const QString text = QString::fromUtf8(BenchUtil::readFile(BenchUtil::sharedPath("data/ogd-2025-01/" + file)));
    QList<QStringList> rows;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) rows.append(lines[i].trimmed().split(QLatin1Char(';')));
    return rows;
}

// The network's line names in a fixed shuffled order, with the registry filled as the station
// file would fill it (kind words from the means of transport).
QStringList networkLines() {
    // Built once per process, so the styles are registered once and before any caller gets the
    // names to sort.
    static const QStringList names = [] {
        QStringList out;
        QJsonObject styles;
        for (const QStringList& row : csvRows("wienerlinien-ogd-linien.csv")) {
            if (row.size() < 5) continue;
            const QString& mode = row[4];
            // The order of the tests does not matter, since each compares the whole word; a mode
            // not listed here counts as "bus".
            const char* word = mode == u"ptMetro" ? "metro" : mode == u"ptTram" ? "tram"
                             : mode == u"ptTramWLB" ? "wlb" : mode == u"ptBusNight" ? "night"
                             : mode == u"ptTrainS" ? "sbahn" : "bus";
            styles.insert(row[1], QJsonArray{QString::fromLatin1(word), "0A295D", "FFFFFF"});
            out.append(row[1]);
        }
        Lines::registerStyles(styles);
        // The fixed seed gives both sort benchmarks the same starting order.
        std::shuffle(out.begin(), out.end(), QRandomGenerator(42));
        return out;
    }();
    return names;
}

// Repeats the file's names until `count` is reached: with 1500 names, index 1500 takes name 0
// again. The check for an empty list comes first in the condition, so the modulo never divides by
// zero.
QStringList stationNames(int count) {
    QStringList all;
    for (const QStringList& row : csvRows("wienerlinien-ogd-haltestellen.csv"))
        if (row.size() > 1) all.append(row[1]);
    QStringList out;
    for (int i = 0; !all.isEmpty() && i < count; ++i) out.append(all[i % all.size()]);
    return out;
}

// `lineOrder` chooses between the model's own order and the plain string comparison that serves as
// its baseline.
void sortLines(benchmark::State& state, bool lineOrder) {
    const QStringList names = networkLines();
    if (names.isEmpty()) {
        state.SkipWithError("../shared/data is absent");
        return;
    }
    for (auto _ : state) {
        // Each round needs a fresh copy, or every round after the first would sort a list already
        // in order. The copy's cost is therefore part of both figures.
        QStringList copy = names;
        if (lineOrder)
            Lines::sort(copy);
        else
            std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
    // Counts names, not rounds, so the rate reads as names per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * names.size());
    state.counters["names"] = double(names.size());
}

void normalize(benchmark::State& state, bool full) {
    const QStringList names = stationNames(2000);
    if (names.isEmpty()) {
        state.SkipWithError("../shared/data is absent");
        return;
    }
    for (auto _ : state) {
        for (const QString& name : names) {
            QString key = full ? normalizeSearch(name) : name.toLower();
            benchmark::DoNotOptimize(key.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * names.size());
}

}  // namespace

static void BM_SortLineNames(benchmark::State& state) { sortLines(state, true); }
static void BM_SortLineNames_Baseline(benchmark::State& state) { sortLines(state, false); }
static void BM_NormalizeStationNames(benchmark::State& state) { normalize(state, true); }
static void BM_NormalizeStationNames_Baseline(benchmark::State& state) { normalize(state, false); }
BENCHMARK(BM_SortLineNames);
BENCHMARK(BM_SortLineNames_Baseline);
BENCHMARK(BM_NormalizeStationNames);
BENCHMARK(BM_NormalizeStationNames_Baseline);

BENCHMARK_MAIN();
