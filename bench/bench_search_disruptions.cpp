// The search keystroke (repository search, line search and the tile values of the keyed
// rows) for one- to four-letter queries over the shipped stations, next to the repository's
// search alone; and the disruptions tab's recompute under each filter for 150 traffic and
// 80 news notices, next to a plain copy of the store's lists.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <memory>

#include "data/station_repository.h"
#include "screens/disruptions/disruptions_screen.h"
#include "screens/search/station_search_screen.h"

namespace {

std::shared_ptr<const StationRepository> shipped() {
    static const std::shared_ptr<const StationRepository> repo = [] {
        QFile file(QStringLiteral(":/assets/data/stations.json"));
        file.open(QIODevice::ReadOnly);
        return StationRepository::assemble(QJsonDocument::fromJson(file.readAll()).object(), std::nullopt, nullptr);
    }();
    return repo;
}

const QStringList kQueries{QStringLiteral("u"), QStringLiteral("st"), QStringLiteral("kar"), QStringLiteral("praT")};

void BM_SearchKeystroke(benchmark::State& state) {
    const auto repo = shipped();
    const QString query = kQueries.at(state.range(0));
    StationSearchModel model;
    model.setServices({repo, nullptr, nullptr});
    // Two keystrokes that search the same words (a trailing blank), so each one is a full
    // search, line search and row update.
    const QString spaced = query + QLatin1Char(' ');
    bool flip = false;
    for (auto _ : state) {
        model.setText((flip = !flip) ? query : spaced);
        benchmark::DoNotOptimize(model.rows()->count());
    }
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_SearchKeystroke_Baseline(benchmark::State& state) {
    const auto repo = shipped();
    const QString query = kQueries.at(state.range(0));
    // The same two texts as the keystrokes above.
    const QString spaced = query + QLatin1Char(' ');
    bool flip = false;
    for (auto _ : state) benchmark::DoNotOptimize(repo->search((flip = !flip) ? query : spaced));
}
BENCHMARK(BM_SearchKeystroke_Baseline)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

struct Notices {
    QList<Disruption> major, minor, elevators, news;
};
const Notices& notices() {
    static const Notices n = [] {
        Notices out;
        const QStringList lines{"U1", "U6", "13A", "5", "N6", "49", "WLB", "S45"};
        for (int i = 0; i < 150; ++i) {
            Disruption d;
            d.name = QStringLiteral("t%1").arg(i);
            d.kind = i % 3 == 0 ? DisruptionKind::major : i % 3 == 1 ? DisruptionKind::minor : DisruptionKind::elevator;
            d.title = QStringLiteral("Störung %1").arg(i);
            d.description = QStringLiteral("Wegen eines Polizeieinsatzes kommt es zu unregelmäßigen Intervallen.");
            d.lines = {lines.at(i % lines.size()), lines.at((i * 3) % lines.size())};
            d.start = QDateTime(QDate(2026, 12, 15), QTime(6, 0)).addSecs(60 * i);
            (d.kind == DisruptionKind::major ? out.major : d.kind == DisruptionKind::minor ? out.minor : out.elevators).append(d);
        }
        for (int i = 0; i < 80; ++i) {
            Disruption d;
            d.name = QStringLiteral("n%1").arg(i);
            d.kind = i % 2 ? DisruptionKind::news : DisruptionKind::elevatorPlanned;
            d.title = QStringLiteral("Bauarbeiten %1").arg(i);
            d.lines = {lines.at(i % lines.size())};
            out.news.append(d);
        }
        return out;
    }();
    return n;
}

// The rules of one recompute: lists, labels and the rows of tab 0 with the notices open.
void BM_DisruptionsRecompute(benchmark::State& state) {
    const Notices& n = notices();
    const auto filter = DisruptionsTab::Filter(state.range(0));
    const QSet<QString> mine{QStringLiteral("U6"), QStringLiteral("5")};
    KeyedRows rows;
    for (auto _ : state) {
        const DisruptionsTab::Lists lists = DisruptionsTab::lists(filter, n.major, n.minor, n.elevators, n.news, mine);
        benchmark::DoNotOptimize(DisruptionsTab::tabLabels(lists));
        rows.update(DisruptionsTab::rows(DisruptionsTab::sections(0, lists), {1}, mine, lists.major.isEmpty()));
        benchmark::DoNotOptimize(rows.count());
    }
}
BENCHMARK(BM_DisruptionsRecompute)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_DisruptionsRecompute_Baseline(benchmark::State& state) {
    const Notices& n = notices();
    for (auto _ : state) {
        QList<Disruption> lists[4] = {n.major, n.minor, n.elevators, n.news};
        for (QList<Disruption>& l : lists) l.detach();
        benchmark::DoNotOptimize(lists);
    }
}
BENCHMARK(BM_DisruptionsRecompute_Baseline)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
