// Decoding a recorded realtime monitor answer: the floor every parser of it pays.
#include <benchmark/benchmark.h>

#include <QJsonDocument>

#include "bench_util.h"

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

BENCHMARK_MAIN();
