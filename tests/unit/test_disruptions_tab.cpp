// The disruptions tab's view-model against the fake operator server on the virtual clock:
// the filters, the five lists with their tab labels, the sections and their shared
// collapse, and the body through first start, failures and refreshes.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "api/realtime_api.h"
#include "data/station_repository.h"
#include "fake_server.h"
#include "live_services.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "models/line.h"
#include "screens/disruptions/disruptions_screen.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "virtual_clock.h"
#include "wait.h"

namespace {

using Filter = DisruptionsTab::Filter;
const QString kTraffic = QStringLiteral("/ogd_realtime/trafficInfoList");
const QString kNews = QStringLiteral("/ogd_realtime/newsList");
const QDateTime kStart(QDate(2026, 12, 15), QTime(8, 0));

// category 1 lift outage, 2 major, 3 minor
QJsonObject notice(const char* name, int category, QStringList lines, const char* start = nullptr,
                   const char* end = nullptr) {
    QJsonObject json{{"name", name}, {"refTrafficInfoCategoryId", category}, {"title", QString::fromUtf8(name)},
                     {"description", QStringLiteral("Beschreibung %1").arg(name)}};
    if (!lines.isEmpty()) json.insert("relatedLines", QJsonArray::fromStringList(lines));
    QJsonObject time;
    if (start) time.insert("start", start);
    if (end) time.insert("end", end);
    if (!time.isEmpty()) json.insert("time", time);
    if (category == 1) json.insert("attributes", QJsonObject{{"station", QString::fromUtf8(name)}});
    return json;
}
// planned lift work (-1) or news
QJsonObject newsItem(const char* name, bool planned, QStringList lines) {
    QJsonObject json{{"name", name}, {"refPoiCategoryId", planned ? -1 : 4}, {"title", QString::fromUtf8(name)}};
    if (!lines.isEmpty()) json.insert("relatedLines", QJsonArray::fromStringList(lines));
    return json;
}
QByteArray trafficAnswer(const QJsonArray& infos) {
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", infos}}}}).toJson(QJsonDocument::Compact);
}
QByteArray newsAnswer(const QJsonArray& pois) {
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"pois", pois}}}}).toJson(QJsonDocument::Compact);
}

QByteArray someTraffic() {
    return trafficAnswer({
        notice("ma_u1", 2, {"U1"}, "2026-12-15T07:00:00.000+0100"),
        notice("ma_ended", 2, {"13A"}, "2026-12-15T05:00:00.000+0100", "2026-12-15T06:00:00.000+0100"),
        notice("mi_5", 3, {"5"}, "2026-12-15T06:00:00.000+0100"),
        notice("mi_n6", 3, {"N6"}, "2026-12-15T07:30:00.000+0100"),
        notice("mi_none", 3, {}),
        notice("li_u6", 1, {"U6"}),
        notice("li_13a", 1, {"13A"}),
    });
}
QByteArray someNews() {
    return newsAnswer({newsItem("pl_u1", true, {"U1"}), newsItem("n_u2", false, {"U2"}), newsItem("n_none", false, {})});
}

QStringList names(const QList<Disruption>& list) {
    QStringList out;
    for (const Disruption& d : list) out << d.name;
    return out;
}
QStringList labels(const DisruptionsScreenModel& m) {
    QStringList out;
    for (const auto& t : m.tabLabels()) out << t.text + (t.dot ? QStringLiteral(" •") : QString());
    return out;
}

}  // namespace

class TestDisruptionsTab : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveServices> m_live;
    std::unique_ptr<DisruptionStore> m_store;
    std::shared_ptr<const StationRepository> m_repo;

    std::unique_ptr<DisruptionsScreenModel> model() {
        auto m = std::make_unique<DisruptionsScreenModel>();
        m->setServices({m_store.get(), m_live->favorites(), m_repo});
        return m;
    }
    bool idle() {
        return waitFor([this] { return !m_store->loading(); });
    }
    bool loaded(const QByteArray& traffic = someTraffic(), const QByteArray& news = someNews()) {
        m_live->server().serve(kTraffic, FakeResponse::json(traffic));
        m_live->server().serve(kNews, FakeResponse::json(news));
        (void)m_store->refresh();
        return idle();
    }

private slots:
    void initTestCase() {
        m_repo = StationRepository::assemble(
            QJsonDocument::fromJson(Fixtures::read(QStringLiteral("data/stations.json"))).object(), std::nullopt, nullptr);
        // The local railway is known by the registry only.
        Lines::registerStyles(QJsonObject{{"WLB", QJsonArray{"wlb", "0A295D", "FFFFFF"}}});
    }
    void init() {
        useLanguage(QStringLiteral("en"));
        m_live = std::make_unique<LiveServices>(kStart);
        QVERIFY(m_live->start());
        m_store = std::make_unique<DisruptionStore>(m_live->realtime());
    }
    void cleanup() {
        m_store.reset();
        m_live.reset();
        useLanguage(QStringLiteral("de"));
    }

    void filterTable_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("passes");  // the filters it passes
        const QList<int> all{int(Filter::all)};
        QTest::newRow("metro and bus") << QStringList{"U1", "13A"}
                                       << QList<int>{int(Filter::all), int(Filter::metro), int(Filter::bus)};
        QTest::newRow("night under bus") << QStringList{"N6"} << QList<int>{int(Filter::all), int(Filter::bus)};
        QTest::newRow("local railway under tram") << QStringList{"WLB"} << QList<int>{int(Filter::all), int(Filter::tram)};
        QTest::newRow("tram") << QStringList{"5", "D"} << QList<int>{int(Filter::all), int(Filter::tram)};
        QTest::newRow("suburban rail: all only") << QStringList{"S7"} << all;
        QTest::newRow("no lines: all only") << QStringList{} << all;
        QTest::newRow("my line") << QStringList{"U2"} << QList<int>{int(Filter::all), int(Filter::mine), int(Filter::metro)};
    }
    void filterTable() {
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, passes);
        Disruption d;
        d.lines = lines;
        const QSet<QString> mine{QStringLiteral("U2"), QStringLiteral("7")};
        for (int f = 0; f < DisruptionsTab::kFilters; ++f)
            QVERIFY2(DisruptionsTab::matches(Filter(f), d, mine) == passes.contains(f), qPrintable(QString::number(f)));
        // With nothing set up, "My lines" passes nothing.
        QVERIFY(!DisruptionsTab::matches(Filter::mine, d, {}));
    }

    // The lists, the dot and the counts follow the filter; ended majors are gone, minors
    // stay whatever their time; lift lists keep the feed's order.
    void listsAndLabelsFollowTheFilter() {
        QVERIFY(loaded());
        auto m = model();
        const DisruptionsTab::Lists& l = m->lists();
        QCOMPARE(names(l.major), (QStringList{"ma_u1"}));
        QCOMPARE(names(l.minor), (QStringList{"mi_n6", "mi_5", "mi_none"}));
        QCOMPARE(names(l.outages), (QStringList{"li_u6", "li_13a"}));
        QCOMPARE(names(l.planned), (QStringList{"pl_u1"}));
        QCOMPARE(names(l.news), (QStringList{"n_u2", "n_none"}));
        QCOMPARE(labels(*m), (QStringList{"Disruptions •", "Elevators · 2", "Info · 2"}));

        m->selectFilter(int(Filter::metro));
        QCOMPARE(names(m->lists().minor), QStringList());
        QCOMPARE(labels(*m), (QStringList{"Disruptions •", "Elevators · 1", "Info · 1"}));
        m->selectFilter(int(Filter::bus));
        QCOMPARE(names(m->lists().minor), (QStringList{"mi_n6"}));
        QCOMPARE(labels(*m), (QStringList{"Disruptions", "Elevators · 1", "Info"}));

        // Nothing set up: every list empty, every tab its empty state.
        m->selectFilter(int(Filter::mine));
        QCOMPARE(labels(*m), (QStringList{"Disruptions", "Elevators", "Info"}));
        for (int tab = 0; tab < 3; ++tab) {
            m->selectTab(tab);
            QVERIFY(m->empty());
            QCOMPARE(m->rows()->count(), 0);
        }
        QCOMPARE(m->emptyState().value("title").toString(), QStringLiteral("No news"));

        // A pinned line and a favourite's lines count as mine at once, and put their notices
        // first among equals; cards on them are highlighted under every filter.
        m->selectTab(0);
        m_live->favorites()->pinLine(QStringLiteral("5"));
        QCOMPARE(names(m->lists().minor), (QStringList{"mi_5"}));
        m->selectFilter(int(Filter::all));
        QCOMPARE(names(m->lists().minor), (QStringList{"mi_5", "mi_n6", "mi_none"}));
        m->toggleSection(int(DisruptionsTab::Section::minor));
        QList<bool> highlighted;
        for (const KeyedRow& r : m->rows()->rows())
            if (r.kind == QLatin1String("card")) highlighted << r.values.value("highlighted").toBool();
        QCOMPARE(highlighted, (QList<bool>{false, true, false, false}));
    }

    // Tab 0 without majors: the banner, then the collapsed notices; the open sections are
    // one set for every tab and filter.
    void sectionsCollapseAcrossTabs() {
        QVERIFY(loaded());
        auto m = model();
        m->selectFilter(int(Filter::tram));
        QCOMPARE(m->rows()->keys(), (QStringList{"banner", "header-1"}));
        const KeyedRow header = m->rows()->rows().at(1);
        QCOMPARE(header.values.value("title").toString(), QStringLiteral("Stop notices (1)"));
        QVERIFY(header.values.value("collapsible").toBool());
        QVERIFY(!header.values.value("expanded").toBool());

        m->toggleSection(int(DisruptionsTab::Section::minor));
        QCOMPARE(m->rows()->keys(), (QStringList{"banner", "header-1", "card-1-mi_5"}));
        const KeyedRow card = m->rows()->rows().at(2);
        QVERIFY(card.values.value("compact").toBool());
        QCOMPARE(card.values.value("gap").toInt(), 6);

        m->selectTab(1);
        m->selectFilter(int(Filter::all));
        QCOMPARE(m->rows()->keys(), (QStringList{"header-2", "card-2-li_u6", "card-2-li_13a", "header-3"}));
        QCOMPARE(m->rows()->rows().at(1).values.value("gap").toInt(), 10);
        QVERIFY(!m->rows()->rows().at(1).values.value("compact").toBool());
        m->selectTab(0);
        QCOMPARE(m->rows()->keys(), (QStringList{"header-0", "card-0-ma_u1", "header-1", "card-1-mi_n6",
                                                 "card-1-mi_5", "card-1-mi_none"}));
        m->toggleSection(int(DisruptionsTab::Section::minor));
        QCOMPARE(m->rows()->keys(), (QStringList{"header-0", "card-0-ma_u1", "header-1"}));
        m->selectTab(2);
        QCOMPARE(m->rows()->keys(), (QStringList{"header-4", "card-4-n_u2", "card-4-n_none"}));
        QCOMPARE(m->rows()->rows().at(0).values.value("title").toString(), QStringLiteral("News & construction work (2)"));
    }

    // First start without network: the spinner, then the error view, which stays through a
    // failing retry; a later success shows the lists and the update time.
    void offlineFirstStart() {
        m_live->server().serve(kTraffic, FakeResponse::text(503));
        m_live->server().serve(kNews, FakeResponse::text(503));
        auto m = model();
        QCOMPARE(m->sourceLine(), QStringLiteral("Wiener Linien"));
        m_store->start();
        QCOMPARE(m->body(), DisruptionsTab::Body::loading);
        QVERIFY(!m->refreshing());
        QVERIFY(idle());
        QCOMPARE(m->body(), DisruptionsTab::Body::error);
        QVERIFY(!m->errorText().isEmpty());
        QCOMPARE(m->errorText(), m_store->errorText());

        // The retry fails again (the client backs off): the error view stays.
        m->refresh();
        QVERIFY(waitFor([&] { return !m->refreshing(); }));
        QCOMPARE(m->body(), DisruptionsTab::Body::error);

        m_live->server().serve(kTraffic, FakeResponse::json(someTraffic()));
        m_live->server().serve(kNews, FakeResponse::json(someNews()));
        m_live->clock().advance(65'000);
        m->refresh();
        QVERIFY(waitFor([&] { return !m->refreshing(); }));
        QCOMPARE(m->body(), DisruptionsTab::Body::list);
        QCOMPARE(m->sourceLine(), QStringLiteral("Wiener Linien · Updated 08:01"));
        useLanguage(QStringLiteral("de"));
        QCOMPARE(m->sourceLine(), QStringLiteral("Wiener Linien · Stand 08:01"));
        QCOMPARE(labels(*m).first(), QStringLiteral("Störungen •"));
    }

    // A failure over older data keeps the lists and the time of the last success; so does a
    // failure after a successful load that was empty.
    void aFailureKeepsWhatWasLoaded_data() {
        QTest::addColumn<QByteArray>("traffic");
        QTest::newRow("older data") << someTraffic();
        QTest::newRow("empty but loaded") << trafficAnswer({});
    }
    void aFailureKeepsWhatWasLoaded() {
        QFETCH(QByteArray, traffic);
        QVERIFY(loaded(traffic));
        auto m = model();
        const QStringList before = m->rows()->keys();
        m_live->server().serve(kTraffic, FakeResponse::text(503));
        // Past the client's stale fallback, so that the load fails.
        m_live->clock().advance(700'000);
        (void)m_store->refresh();
        QVERIFY(idle());
        QVERIFY(m_store->hasError());
        QCOMPARE(m->body(), DisruptionsTab::Body::list);
        QCOMPARE(m->rows()->keys(), before);
        QCOMPARE(m->empty(), before.isEmpty());
        QCOMPARE(m->sourceLine(), QStringLiteral("Wiener Linien · Updated 08:00"));
    }

    // The pull spinner turns until the store's refresh completes, and stops at once when the
    // store ignores the call because a refresh runs.
    void theSpinnerEndsWithTheRefresh() {
        m_live->server().serve(kTraffic, FakeResponse::hold());
        m_live->server().serve(kNews, FakeResponse::json(someNews()));
        auto m = model();
        QSignalSpy spinning(m.get(), &DisruptionsScreenModel::refreshingChanged);
        m->refresh();
        QVERIFY(m->refreshing());
        QVERIFY(m->loading());
        QVERIFY(waitFor([&] { return m_live->server().heldCount() == 1; }));
        // A second pull while it runs: the store ignores it, the first still spins.
        auto second = std::make_unique<DisruptionsScreenModel>();
        second->setServices({m_store.get(), m_live->favorites(), m_repo});
        second->refresh();
        QVERIFY(!second->refreshing());
        QVERIFY(m->refreshing());
        m_live->server().releaseHeld(FakeResponse::json(someTraffic()));
        QVERIFY(waitFor([&] { return !m->refreshing(); }));
        QVERIFY(!m->loading());
        QCOMPARE(spinning.size(), 2);
        QCOMPARE(m->body(), DisruptionsTab::Body::list);

        // A view-model that goes while its refresh runs is not touched afterwards.
        m_live->server().serve(kTraffic, FakeResponse::hold());
        m_live->clock().advance(200'000);
        m->refresh();
        QVERIFY(waitFor([&] { return m_live->server().heldCount() == 1; }));
        m.reset();
        m_live->server().releaseHeld(FakeResponse::json(someTraffic()));
        QVERIFY(idle());
    }
};

QTEST_MAIN(TestDisruptionsTab)
#include "test_disruptions_tab.moc"
