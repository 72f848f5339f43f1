// The disruption store against the fake operator server on the virtual clock: its refresh
// rhythm (which never pauses), failures, and the lists it derives.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "api/http.h"
#include "api/realtime_api.h"
#include "fake_server.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "services/app_lifecycle.h"
#include "services/disruption_store.h"
#include "virtual_clock.h"
#include "wait.h"

namespace {

const QString kTraffic = QStringLiteral("/ogd_realtime/trafficInfoList");
const QString kNews = QStringLiteral("/ogd_realtime/newsList");
// Local time. Tests reach later moments by advancing the virtual clock, which starts here.
const QDateTime kStart(QDate(2026, 12, 15), QTime(8, 0));

// Builds the operator's JSON rather than a Disruption, so the store's whole path from request to
// list is used. What is not given is left out of the object instead of being sent empty: a null
// `start` with an `end` gives a "time" that holds just the end.
QJsonObject notice(const char* name, int category, const char* title, QStringList lines = {},
                   const char* start = nullptr, const char* end = nullptr) {
    QJsonObject json{{"name", name}, {"refTrafficInfoCategoryId", category}, {"title", title}};
    if (!lines.isEmpty()) json.insert("relatedLines", QJsonArray::fromStringList(lines));
    QJsonObject time;
    if (start) time.insert("start", start);
    if (end) time.insert("end", end);
    if (!time.isEmpty()) json.insert("time", time);
    return json;
}

// Wraps the notices in the envelope of the traffic list, data.trafficInfos.
QByteArray trafficAnswer(const QJsonArray& infos) {
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", infos}}}}).toJson(QJsonDocument::Compact);
}

QStringList names(const QList<Disruption>& list) {
    QStringList out;
    for (const Disruption& d : list) out << d.name;
    return out;
}

}  // namespace

// Each test gets a new clock, server, client and API from init() and creates its own store on top
// of them.
class TestDisruptionStore : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualClock> m_clock;
    // The API keeps using the client, which it gets as a raw pointer, so the client has to outlive
    // it.
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<RealtimeApi> m_api;

    VirtualClock& clock() { return m_clock->clock; }
    // Advancing the virtual clock fires timers but does not bring the server's answer, so tests
    // wait here until the store has finished loading before they read its lists.
    bool idle(const DisruptionStore& store) {
        return waitFor([&] { return !store.loading(); });
    }

private slots:
    // The clock comes first, so that everything created afterwards runs on virtual time, and the
    // server listens before its address is handed to the API.
    void init() {
        useLanguage(QStringLiteral("de"));
        m_clock = std::make_unique<ScopedVirtualClock>(kStart);
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_client = std::make_unique<JsonClient>();
        m_api = std::make_unique<RealtimeApi>(m_client.get(), m_server->baseUrl());
    }
    // Window visibility belongs to a shared instance and would stay minimised for the next test.
    // The objects go in reverse order of creation, the API before the client it uses.
    void cleanup() {
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        m_api.reset();
        m_client.reset();
        m_server.reset();
        m_clock.reset();
    }

    void refreshesTrafficAndNewsInTurnWithoutPausing() {
        m_server->serve(kTraffic, FakeResponse::json(Fixtures::read("realtime/traffic-info-list.json")));
        m_server->serve(kNews, FakeResponse::json(Fixtures::read("realtime/news-list.json")));
        // A minimised window pauses feeds, never this store.
        AppLifecycle::instance().setWindowVisibility(QWindow::Minimized);

        DisruptionStore store(m_api.get());
        // Connected before start(), so the signal that announces loading is counted too.
        QSignalSpy changes(&store, &DisruptionStore::changed);
        store.start();
        QVERIFY(store.loading());
        (void)store.refresh();  // while one runs: nothing at all
        // Still the one signal from start(): the refresh() during a running one added none.
        QCOMPARE(changes.count(), 1);
        QVERIFY(idle(store));
        QCOMPARE(changes.count(), 2);  // a visible refresh notifies at start and end
        QCOMPARE(names(store.traffic()), (QStringList{"ma_1", "li_7", "mi_3"}));
        QCOMPARE(names(store.news()), (QStringList{"n1", "n2"}));
        QCOMPARE(m_server->requestCount(kTraffic), 1);
        QCOMPARE(m_server->requestCount(kNews), 1);
        QCOMPARE(store.updatedAt(), kStart);

        // One row per minute. The counts are running totals, including the first load: one request
        // for each list and two signals.
        struct Step {
            int at;  // seconds after start
            int traffic;
            int news;
            int changes;
            int updatedAt;  // seconds after start
        };
        // The news answer is cached for 300 s: the tick at 180 s is served from there.
        const QList<Step> steps{
            {60, 1, 1, 2, 0},    {120, 2, 1, 3, 120}, {180, 2, 1, 4, 120},
            {240, 3, 1, 5, 240}, {300, 3, 2, 6, 240}, {360, 4, 2, 7, 360},
        };
        // Nothing is due at 60 s. Traffic is read at 120, 240 and 360 s and news at 180 and 300 s,
        // so the two take turns a minute apart. updatedAt moves with the traffic ticks alone.
        for (const Step& step : steps) {
            clock().advance(60'000);
            // Lets the request finish before the next minute; a tick that met a running refresh
            // could be lost, since refresh() does nothing then.
            QVERIFY(idle(store));
            const QString at = QStringLiteral("at %1 s").arg(step.at);
            QVERIFY2(m_server->requestCount(kTraffic) == step.traffic, qPrintable(at));
            QVERIFY2(m_server->requestCount(kNews) == step.news, qPrintable(at));
            QVERIFY2(changes.count() == step.changes, qPrintable(at));  // silent ticks: once
            QVERIFY2(store.updatedAt() == kStart.addSecs(step.updatedAt), qPrintable(at));
        }

        store.start();  // the timers stay as they are
        QVERIFY(idle(store));
        clock().advance(60'000);  // 420 s: news
        QVERIFY(idle(store));
        // The tick at 420 s was for news, so the time of the last traffic answer stays at 360 s.
        QCOMPARE(store.updatedAt(), kStart.addSecs(360));

        store.dispose();
        const int before = int(changes.count());
        // Ten minutes would have held five traffic and five news ticks at the rhythm above, so an
        // unchanged count shows that dispose() ended them.
        clock().advance(600'000);
        QVERIFY(idle(store));
        QCOMPARE(changes.count(), before);
        QCOMPARE(m_server->requestCount(kTraffic), 4);  // the second start was served from the cache
    }

    // News answers with 500 during the whole test, while traffic fails at first and then recovers.
    void failuresKeepTheListsAndOnlyTrafficShowsOne() {
        m_server->enqueue(kTraffic, FakeResponse::text(500));
        m_server->serve(kNews, FakeResponse::text(500));
        DisruptionStore store(m_api.get());
        store.start();
        QVERIFY(idle(store));
        QCOMPARE(store.errorText(), ApiMessages::serverError(500));
        QVERIFY(store.traffic().isEmpty() && store.news().isEmpty());
        // A failed load does not count as an update, so the time stays invalid rather than showing
        // the moment of the attempt.
        QVERIFY(!store.updatedAt().isValid());

        m_server->serve(kTraffic, FakeResponse::json(Fixtures::read("realtime/traffic-info-list.json")));
        (void)store.refresh();
        QVERIFY(idle(store));
        QVERIFY(!store.hasError());  // the failed news request stays silent
        QCOMPARE(store.traffic().size(), 3);
        QVERIFY(store.news().isEmpty());
        store.dispose();
    }

    void derivedLists() {
        // The clock stands at 08:00 on 15 December. At +0100, "old" ended an hour ago and "soon"
        // starts tomorrow, so neither is active. "gone" is over as well but is a minor notice. Two
        // entries share the name "u6", and the second has no dates.
        const QJsonArray infos{
            notice("old", 2, "U1: Störung vorbei", {"U1"}, "2026-12-15T05:00:00.000+0100", "2026-12-15T07:00:00.000+0100"),
            notice("u6", 2, "U6: Verspätungen", {"U6"}, "2026-12-15T06:00:00.000+0100"),
            notice("lift", 1, "Aufzug"),
            notice("gone", 3, "13A: Umleitung beendet", {"13A"}, nullptr, "2026-12-14T20:00:00.000+0100"),
            notice("u4", 2, "U4: Unfall", {"U4", "U6"}, "2026-12-15T07:30:00.000+0100"),
            notice("soon", 2, "U2: Arbeiten", {"U2"}, "2026-12-16T07:30:00.000+0100"),
            notice("u6", 2, "U6: Verspätungen, zweite Meldung", {"U6"}),
            notice("lift2", 1, "Aufzug 2"),
        };
        m_server->serve(kTraffic, FakeResponse::json(trafficAnswer(infos)));
        m_server->serve(kNews, FakeResponse::text(404));
        DisruptionStore store(m_api.get());
        (void)store.refresh(true, false);
        QVERIFY(idle(store));
        // The raw list keeps everything it was sent, including ended notices and both entries
        // named "u6".
        QCOMPARE(store.traffic().size(), 8);

        // Active only; an accident ranks before delays; the later start first among equals.
        QCOMPARE(names(store.major()), (QStringList{"u4", "u6", "u6"}));
        QCOMPARE(names(store.minor()), QStringList{"gone"});  // ended ones stay
        QCOMPARE(names(store.elevators()), (QStringList{"lift", "lift2"}));
        // One shared line is enough: u4 is listed for U6 because it names both U4 and U6.
        QCOMPARE(names(store.majorFor({"U6"})), (QStringList{"u4", "u6", "u6"}));
        // The 13A matches "gone", but that notice is minor and so not part of this list.
        QCOMPARE(names(store.majorFor({"U4", "13A"})), QStringList{"u4"});
        // Notices for U1 and U2 exist and are major, but one is over and the other has not begun.
        QVERIFY(store.majorFor({"U1", "U2"}).isEmpty());
        QVERIFY(store.majorFor({}).isEmpty());

        Disruption unknown;
        unknown.name = QStringLiteral("board-only");
        unknown.title = QStringLiteral("Gleisbauarbeiten");
        unknown.lines = {QStringLiteral("D")};
        unknown.start = kStart.addDays(-1);
        unknown.end = kStart.addDays(1);
        Disruption stale;
        stale.name = QStringLiteral("u6");
        stale.title = QStringLiteral("alt");
        // Looks up each notice by name and keeps order and number. "board-only" is not in the
        // store, so it comes back with its own title and lines; "u6" is known, so the store's
        // version replaces the old title.
        const QList<Disruption> resolved = store.resolve({unknown, stale});
        QCOMPARE(resolved.size(), 2);
        QCOMPARE(resolved.at(0).title, unknown.title);
        QCOMPARE(resolved.at(0).lines, unknown.lines);
        // A notice the store doesn't know loses its start and end, although both were set above.
        QVERIFY(!resolved.at(0).start.isValid() && !resolved.at(0).end.isValid());
        QCOMPARE(resolved.at(1).title, QStringLiteral("U6: Verspätungen, zweite Meldung"));  // the last one wins
    }
};

// The local server and the timers need an event loop but no display, which a core application
// provides.
QTEST_GUILESS_MAIN(TestDisruptionStore)
#include "test_disruption_store.moc"
