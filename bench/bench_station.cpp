// The station board: the live board's recompute on a clock tick (every card of 20 groups ×
// 8 departures, with its texts and wake-up) next to a plain copy of the same board, and the
// timetable's merge of 120 planner and 60 rail rows with the row texts.
#include <benchmark/benchmark.h>

#include <memory>

#include "screens/station/station_board.h"

namespace {

const QDateTime kNow(QDate(2025, 3, 4), QTime(14, 0));

QList<LineDeparturesPtr> board() {
    QList<LineDeparturesPtr> lines;
    for (int g = 0; g < 20; ++g) {
        auto group = std::make_shared<LineDepartures>();
        group->line = g % 2 ? QStringLiteral("U%1").arg(g % 6 + 1) : QString::number(g + 1);
        group->kind = g % 2 ? LineKind::metro : LineKind::tram;
        group->towards = QStringLiteral("Richtung %1").arg(g);
        group->direction = QStringLiteral("H");
        group->platform = QStringLiteral("2");
        for (int i = 0; i < 8; ++i) {
            Departure d;
            d.line = group->line;
            d.kind = group->kind;
            d.towards = i == 5 ? QStringLiteral("Kurzführung") : group->towards;
            d.planned = kNow.addSecs(60 * (i * 4 + g % 3));
            d.real = d.planned.addSecs(30 * (i % 5));
            d.realtime = true;
            d.fetchedAt = kNow;
            group->departures.append(d);
        }
        lines.append(group);
    }
    return lines;
}

void BM_BoardRecompute(benchmark::State& state) {
    const QList<LineDeparturesPtr> lines = board();
    for (auto _ : state) {
        QList<StationBoard::DirectionCard> cards;
        cards.reserve(lines.size());
        for (const LineDeparturesPtr& g : lines) cards.append(StationBoard::directionCard(*g, kNow));
        benchmark::DoNotOptimize(StationBoard::earliestWake(cards));
        benchmark::DoNotOptimize(cards);
    }
}
BENCHMARK(BM_BoardRecompute)->Unit(benchmark::kMicrosecond);

void BM_BoardRecompute_Baseline(benchmark::State& state) {
    const QList<LineDeparturesPtr> lines = board();
    for (auto _ : state) {
        QList<LineDepartures> copy;
        copy.reserve(lines.size());
        for (const LineDeparturesPtr& g : lines) {
            LineDepartures c = *g;
            c.departures.detach();
            copy.append(c);
        }
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_BoardRecompute_Baseline)->Unit(benchmark::kMicrosecond);

void BM_ScheduleMerge(benchmark::State& state) {
    QList<Departure> planner, rail;
    for (int i = 0; i < 120; ++i) {
        Departure d;
        d.line = QString::number(i % 40);
        d.kind = LineKind::tram;
        d.towards = QStringLiteral("Ende");
        d.planned = kNow.addSecs(90 * i);
        if (i % 3) d.real = d.planned.addSecs(120);
        d.platform = QStringLiteral("1");
        planner.append(d);
    }
    for (int i = 0; i < 60; ++i) {
        Departure d;
        d.line = QStringLiteral("REX%1").arg(i % 4);
        d.kind = LineKind::train;
        d.towards = QStringLiteral("Wiener Neustadt");
        d.planned = kNow.addSecs(180 * i);
        d.platform = QStringLiteral("3");
        d.tripName = QStringLiteral("REX 2300");
        rail.append(d);
    }
    for (auto _ : state) {
        const QList<Departure> rows = StationBoard::mergeSchedule(planner, rail, StationBoard::cutOff(planner));
        benchmark::DoNotOptimize(StationBoard::scheduleRows(rows, kNow));
    }
}
BENCHMARK(BM_ScheduleMerge)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
