// The route tab: a live refresh's recompute of 12 trip cards of 6 legs against 40 major
// disruptions next to a plain copy of the same trips, and a place-picker keystroke (local
// search, de-duplication, sections) next to the bare station search of the same text.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <memory>

#include "bench_util.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "models/disruption.h"
#include "screens/route/place_search.h"
#include "screens/route/trip_card.h"
#include "utils/vector_state.h"

namespace {

// A fixed clock: the trips are laid out from it and the cards are computed for it, so the input
// does not change between runs.
const QDateTime kNow(QDate(2025, 3, 4), QTime(14, 0));

// Legs 0, 2 and 4 are walks of 3 minutes; legs 1, 3 and 5 are metro, tram and bus rides of 9. A
// trip thus takes 36 minutes, and trip 2, for example, runs from 14:04 to 14:40.
QList<Trip> trips() {
    const QStringList metro{"U1", "U2", "U3", "U4", "U6"};
    QList<Trip> out;
    for (int t = 0; t < 12; ++t) {
        Trip trip;
        QDateTime at = kNow.addSecs(120 * t);
        for (int l = 0; l < 6; ++l) {
            TripLeg leg;
            const bool walk = l % 2 == 0;
            leg.kind = walk ? LineKind::walk : l == 1 ? LineKind::metro : l == 3 ? LineKind::tram : LineKind::bus;
            leg.line = walk ? QString() : l == 1 ? metro.at(t % 5) : l == 3 ? QString::number(t % 9 + 1) : QStringLiteral("%1A").arg(t + 10);
            leg.minutes = walk ? 3 : 9;
            leg.origin.name = QStringLiteral("Haltestelle %1").arg(l);
            leg.origin.platform = walk ? QString() : QStringLiteral("2");
            leg.origin.planned = at;
            // Walks and every third sum of t and l get no live time. Trip 0's metro (sum 1) is a
            // minute late, trip 1's tram (sum 4) is live but on time. The next leg builds on the
            // planned time, so delays do not add up.
            if (!walk && (t + l) % 3) leg.origin.real = at.addSecs(60 * ((t + l) % 4));
            at = at.addSecs(leg.minutes * 60);
            leg.destination.name = QStringLiteral("Haltestelle %1").arg(l + 1);
            leg.destination.planned = at;
            // The stops only give the leg a realistic weight; all five are copies of its origin.
            for (int s = 0; s < 5; ++s) leg.stops.append(leg.origin);
            trip.legs.append(leg);
        }
        trip.interchanges = 2;
        out.append(trip);
    }
    return out;
}

// The lines overlap with those of trips() only in part, so the cards meet both hits and misses: i
// = 1 names 11A, the bus of trip 1, while 10A, the bus of trip 0, has no entry. Every seventh
// disruption also names a metro line, such as U2 for i = 7.
QList<Disruption> majors() {
    const QStringList titles{"Verspätungen", "Polizeieinsatz", "Bauarbeiten", "Schadhaftes Fahrzeug"};
    QList<Disruption> out;
    for (int i = 0; i < 40; ++i) {
        Disruption d;
        d.kind = DisruptionKind::major;
        d.lines = {i % 3 ? QStringLiteral("%1A").arg(i + 10) : QString::number(i % 9 + 1)};
        if (i % 7 == 0) d.lines.append(QStringLiteral("U%1").arg(i % 6 + 1));
        d.title = d.lines.first() + QStringLiteral(": ") + titles.at(i % titles.size());
        d.name = QStringLiteral("m%1").arg(i);
        out.append(d);
    }
    return out;
}

void BM_TripCardsRecompute(benchmark::State& state) {
    const QList<Trip> shown = trips();
    // Tags depend on the trips alone here, so they are worked out once, outside the timed loop.
    const QList<QList<TripTag>> tags = PlannerController::tagsFor(shown);
    // Built when the disruptions change, not on a refresh of the trips.
    const TripCards::Majors index = TripCards::index(majors());
    for (auto _ : state) benchmark::DoNotOptimize(TripCards::cards(shown, tags, index, kNow));
}
BENCHMARK(BM_TripCardsRecompute)->Unit(benchmark::kMicrosecond);

void BM_TripCardsRecompute_Baseline(benchmark::State& state) {
    const QList<Trip> shown = trips();
    for (auto _ : state) {
        clearUpperVectorState();  // as the recompute does
        QList<Trip> copy;
        copy.reserve(shown.size());
        for (const Trip& t : shown) {
            Trip c = t;
            // Copying a Trip only shares its list of legs; detach() forces the real copy that the
            // baseline is meant to cost.
            c.legs.detach();
            copy.append(c);
        }
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_TripCardsRecompute_Baseline)->Unit(benchmark::kMicrosecond);

// Assembled once and shared by both picker benchmarks, so that reading and parsing the station
// file is not timed.
std::shared_ptr<const StationRepository> shippedStations() {
    static const auto repo = [] {
        const QByteArray json = BenchUtil::readFile(QStringLiteral(KOLVANE_SOURCE_DIR "/assets/data/stations.json"));
        return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, nullptr);
    }();
    return repo;
}

// Two texts typed one after the other, so that every round is a change.
const QString kTyped[] = {QStringLiteral("Karlspl"), QStringLiteral("Karlspla")};

void BM_PickerKeystroke(benchmark::State& state) {
    const auto repo = shippedStations();
    PlaceSearchModel model;
    // Only the repository is given; the two other services stay null, which keeps the keystroke to
    // the local search.
    model.setServices({repo, nullptr, nullptr});
    int n = 0;
    for (auto _ : state) {
        // The lowest bit of n switches between the two texts: 0, 1, 0, 1.
        model.setText(kTyped[n++ & 1]);
        benchmark::DoNotOptimize(model.rows()->count());
    }
}
BENCHMARK(BM_PickerKeystroke)->Unit(benchmark::kMicrosecond);

void BM_PickerKeystroke_Baseline(benchmark::State& state) {
    const auto repo = shippedStations();
    (void)repo->search(kTyped[0], PlaceSearchModel::kLocalLimit);  // the search tables, built once
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(repo->search(kTyped[n++ & 1], PlaceSearchModel::kLocalLimit));
}
BENCHMARK(BM_PickerKeystroke_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The language is set before any benchmark runs, so the texts do not hang on the system's
    // settings.
    useLanguage(QStringLiteral("de"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
