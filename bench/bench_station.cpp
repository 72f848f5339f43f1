// The station board: the live board's recompute on a clock tick (every card of 20 groups ×
// 8 departures, with its texts and wake-up) next to a plain copy of the same board; the tick
// as the screen runs it, the cards handed to the screen's keyed card list with a view that
// reads every row it is told changed, next to the same cards computed alone; and the
// timetable's merge of 120 planner and 60 rail rows with the row texts.
#include <benchmark/benchmark.h>

#include <memory>

#include "screens/station/station_board.h"
#include "screens/station/station_screen.h"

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

// Ticks 15 s apart, as the clock gives them, back and forth over the same board.
QDateTime tickAt(qint64 n) { return kNow.addSecs(n % 2 ? 15 : 0); }

void BM_BoardTick(benchmark::State& state) {
    const QList<LineDeparturesPtr> lines = board();
    DirectionCardList list;
    // A view re-reads each row it is told changed, as a delegate's binding does.
    qint64 read = 0;
    QObject::connect(&list, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
        for (int row = from.row(); row <= to.row(); ++row)
            read += list.data(list.index(row), DirectionCardList::CardRole).toMap().size();
    });
    qint64 n = 0;
    for (auto _ : state) {
        const QDateTime now = tickAt(n++);
        QList<StationBoard::DirectionCard> cards;
        cards.reserve(lines.size());
        for (const LineDeparturesPtr& g : lines) cards.append(StationBoard::directionCard(*g, now));
        benchmark::DoNotOptimize(StationBoard::earliestWake(cards));
        list.update(cards);
    }
    state.counters["rowsRead"] = benchmark::Counter(double(read), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BoardTick)->Unit(benchmark::kMicrosecond);

void BM_BoardTick_Baseline(benchmark::State& state) {
    const QList<LineDeparturesPtr> lines = board();
    qint64 n = 0;
    for (auto _ : state) {
        const QDateTime now = tickAt(n++);
        QList<StationBoard::DirectionCard> cards;
        cards.reserve(lines.size());
        for (const LineDeparturesPtr& g : lines) cards.append(StationBoard::directionCard(*g, now));
        benchmark::DoNotOptimize(StationBoard::earliestWake(cards));
        benchmark::DoNotOptimize(cards);
    }
}
BENCHMARK(BM_BoardTick_Baseline)->Unit(benchmark::kMicrosecond);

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
