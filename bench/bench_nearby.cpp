// The nearby tab: the list's recompute on a clock tick (the next catchable departure over 8
// boards of 12 line groups × 10 departures, its card, the split of 14 stations and the two
// lists' update) next to a plain copy of the same boards, and a location change of 60 m or
// more: the 14 nearest of the shipped stations and the new set for the feed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <memory>

#include "data/station_repository.h"
#include "screens/nearby/nearby_screen.h"
#include "screens/nearby/next_departure_card.h"
#include "services/monitor_feed.h"
#include "utils/vector_state.h"

namespace {

const QDateTime kNow(QDate(2025, 3, 4), QTime(14, 0));
constexpr double kLat = 48.2081, kLon = 16.3716;  // Stephansplatz

QList<NearbyStation> stations() {
    QList<NearbyStation> out;
    for (int i = 0; i < 14; ++i)
        out.append({Station{1000 + i, QStringLiteral("Station %1").arg(i), kLat, kLon, {QStringLiteral("13A")}}, 40.0 + 60 * i});
    return out;
}

StationBoards boards() {
    StationBoards out;
    for (int s = 0; s < 8; ++s) {
        auto board = std::make_shared<StationMonitor>();
        for (int g = 0; g < 12; ++g) {
            auto group = std::make_shared<LineDepartures>();
            group->line = g % 2 ? QStringLiteral("U%1").arg(g % 6 + 1) : QString::number(g + s + 1);
            group->kind = g % 2 ? LineKind::metro : LineKind::tram;
            group->towards = QStringLiteral("Richtung %1").arg(g);
            group->direction = QStringLiteral("H");
            group->platform = QStringLiteral("2");
            for (int i = 0; i < 10; ++i) {
                Departure d;
                d.line = group->line;
                d.kind = group->kind;
                d.towards = group->towards;
                d.planned = kNow.addSecs(60 * (i * 5 + (g + s) % 4));
                d.real = d.planned.addSecs(30 * (i % 3));
                d.realtime = true;
                d.fetchedAt = kNow;
                group->departures.append(d);
            }
            board->lines.append(group);
        }
        board->fetchedAt = kNow;
        out.insert(1000 + s, board);
    }
    return out;
}

void BM_NearbyTick(benchmark::State& state) {
    const QList<NearbyStation> nearby = stations();
    const StationBoards monitors = boards();
    NearbyStationList main, more;
    clearUpperVectorState();
    for (auto _ : state) {
        const auto reachable = Reachable::find(std::span<const NearbyStation>(nearby.constData(), 8), monitors, kNow);
        if (reachable) {
            benchmark::DoNotOptimize(NextDepartureCard::face(*reachable, kNow).toMap());
            benchmark::DoNotOptimize(reachable->missedAt());
        }
        const NearbyTab::Lists lists = NearbyTab::split(nearby, monitors, false, true, true);
        main.update(lists.main);
        more.update(lists.more);
    }
}
BENCHMARK(BM_NearbyTick)->Unit(benchmark::kMicrosecond);

void BM_NearbyTick_Baseline(benchmark::State& state) {
    const StationBoards monitors = boards();
    clearUpperVectorState();
    for (auto _ : state) {
        QList<LineDepartures> copy;
        copy.reserve(8 * 12);
        for (const StationMonitorPtr& board : monitors)
            for (const LineDeparturesPtr& g : board->lines) {
                LineDepartures c = *g;
                c.departures.detach();
                copy.append(c);
            }
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_NearbyTick_Baseline)->Unit(benchmark::kMicrosecond);

std::shared_ptr<const StationRepository> shipped() {
    QFile file(QStringLiteral(":/assets/data/stations.json"));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return StationRepository::assemble(QJsonDocument::fromJson(file.readAll()).object(), std::nullopt, nullptr);
}

// Two points 120 m apart in turn: every step moves past the 60 m rule and changes the set. The
// feed is inactive, so its load is left to the event loop and not counted.
void BM_NearbyLocationChange(benchmark::State& state) {
    const auto repository = shipped();
    if (!repository) {
        state.SkipWithError("no station file");
        return;
    }
    MonitorFeed feed(nullptr);
    feed.setActive(false);
    bool east = false;
    clearUpperVectorState();
    for (auto _ : state) {
        east = !east;
        const double lon = kLon + (east ? 0.0016 : 0.0);
        const QList<NearbyStation> nearby = repository->nearby(NearbyTab::kListed, kLat, lon);
        feed.setStations(NearbyTab::watched(nearby));
        benchmark::DoNotOptimize(nearby);
    }
}
BENCHMARK(BM_NearbyLocationChange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
