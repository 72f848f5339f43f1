// The realtime client's scheduler and notice lists against the fake operator server, on the
// virtual clock.
#include <QtTest>
#include <deque>
#include <memory>

#include "api/http.h"
#include "api/realtime_api.h"
#include "fake_server.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "monitor_answers.h"
#include "virtual_clock.h"
#include "wait.h"

using namespace std::chrono_literals;

namespace {

const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
const QString kTrafficInfos = QStringLiteral("/ogd_realtime/trafficInfoList");
const QString kNews = QStringLiteral("/ogd_realtime/newsList");
const QString kTooMany = QStringLiteral("Gerade zu viele Anfragen – die Daten werden gleich wieder aktualisiert.");

template <typename T>
struct Outcome {
    bool done = false;
    bool ok = false;
    bool rateLimited = false;
    T value{};
    QString error;
};

// A coroutine must not be a capturing lambda: the captures die with the lambda object.
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        out->value = co_await std::move(task);
        out->ok = true;
    } catch (const RateLimitException& e) {
        out->rateLimited = true;
        out->error = e.message();
    } catch (const ApiException& e) {
        out->error = e.message();
    }
    out->done = true;
}

template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T>&& task) {
    auto out = std::make_shared<Outcome<T>>();
    (void)capture(std::move(task), out);
    return out;
}

using Boards = std::shared_ptr<Outcome<StationBoards>>;
using Notices = std::shared_ptr<Outcome<QList<Disruption>>>;

// Lets real replies arrive until `pred` holds; the virtual clock stands still meanwhile.
QList<int> stations(int first, int count) {
    QList<int> out;
    for (int i = 0; i < count; ++i) out << first + i;
    return out;
}

QList<int> divas(const FakeRequest& request) {
    QList<int> out;
    for (const QString& v : request.values(QStringLiteral("diva"))) out << v.toInt();
    return out;
}

// What a caller saw of the API when its boards came, and what it did then.
struct Resumed {
    bool loading = true;
    int queued = -1;
    Boards next;  // the board it asked for at once
};

// Waits for `first`, then asks at once for `then` with `force`.
QCoro::Task<> askAgain(RealtimeApi* api, QList<int> first, QList<int> then, std::shared_ptr<Resumed> seen) {
    QCoro::Task<StationBoards> waiting = api->monitors(first);
    (void)co_await std::move(waiting);
    seen->loading = api->loading();
    seen->queued = api->queuedRequests();
    seen->next = start(api->monitors(then, true));
}

// Waits for `first`, then ends the API.
QCoro::Task<> endApi(std::unique_ptr<RealtimeApi>* api, QList<int> first, std::shared_ptr<bool> ended) {
    try {
        QCoro::Task<StationBoards> waiting = (*api)->monitors(first);
        (void)co_await std::move(waiting);
    } catch (const ApiException&) {
    }
    api->reset();
    *ended = true;
}

}  // namespace

class TestRealtimeApi : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualClock> m_clock;
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<RealtimeApi> m_api;
    std::deque<FakeResponse> m_scripted;  // next monitor answers, before the generated ones
    QList<qint64> m_sentAt;               // virtual time of every monitor request

    VirtualClock& clock() { return m_clock->clock; }
    FakeOperatorServer& server() { return *m_server; }
    RealtimeApi& api() { return *m_api; }
    qint64 elapsed() const { return m_clock->clock.nowMs() - m_startMs; }
    qint64 m_startMs = 0;

    QList<FakeRequest> monitorRequests() const {
        QList<FakeRequest> out;
        for (const FakeRequest& r : m_server->requests())
            if (r.path == kMonitor) out << r;
        return out;
    }

    // Moves virtual time in steps until `out` is done, letting every monitor request that
    // goes out on the way be answered first.
    template <typename T>
    bool drive(const std::shared_ptr<Outcome<T>>& out, qint64 maxMs, qint64 stepMs = 100) {
        for (qint64 moved = 0;; moved += stepMs) {
            if (!waitFor([&] { return out->done || !m_api->loading(); })) return false;
            QCoreApplication::processEvents();
            if (out->done) return true;
            if (moved >= maxMs) return false;
            clock().advance(stepMs);
        }
    }

    template <typename T>
    bool settle(const std::shared_ptr<Outcome<T>>& out) {
        return waitFor([&] { return out->done; });
    }

    StationBoards load(const QList<int>& ids, bool force = false) {
        auto out = start(api().monitors(ids, force));
        if (!drive(out, 120'000)) qWarning("load did not finish");
        return out->value;
    }

private slots:
    void init() {
        useLanguage(QStringLiteral("de"));
        m_clock = std::make_unique<ScopedVirtualClock>();
        m_startMs = clock().nowMs();
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_server->setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kMonitor) return std::nullopt;
            if (!m_scripted.empty()) {
                FakeResponse next = m_scripted.front();
                m_scripted.pop_front();
                return next;
            }
            return FakeResponse::json(busBoardsFor(r));
        });
        connect(m_server.get(), &FakeOperatorServer::requestReceived, this, [this](const FakeRequest& r) {
            if (r.path == kMonitor) m_sentAt << elapsed();
        });
        m_client = std::make_unique<JsonClient>();
        m_api = std::make_unique<RealtimeApi>(m_client.get(), m_server->baseUrl());
        m_scripted.clear();
        m_sentAt.clear();
    }
    void cleanup() {
        m_api.reset();
        m_client.reset();
        m_server.reset();
        m_clock.reset();
    }

    void manyStationsGoOutInBatchesOfSixty() {
        const QList<int> ids = stations(60200001, 130);
        auto out = start(api().monitors(ids));
        QVERIFY(drive(out, 0));
        QVERIFY(out->ok);
        QCOMPARE(out->value.size(), 130);
        QCOMPARE(out->value.value(60200130)->lines.at(0)->line, QStringLiteral("13A"));

        const QList<FakeRequest> sent = monitorRequests();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(divas(sent.at(0)), ids.mid(0, 60));
        QCOMPARE(divas(sent.at(1)), ids.mid(60, 60));
        QCOMPARE(divas(sent.at(2)), ids.mid(120, 10));
        const QStringList keys = QStringList(10, QStringLiteral("diva")) << "activateTrafficInfo" << "activateTrafficInfo"
                                                        << "activateTrafficInfo";
        QCOMPARE(sent.at(2).keys(), keys);
        QCOMPARE(sent.at(2).values("activateTrafficInfo"),
                 (QStringList{"stoerungkurz", "stoerunglang", "aufzugsinfo"}));
        QVERIFY(sent.at(0).rawQuery.startsWith("diva=60200001&diva=60200002&"));
        QVERIFY(sent.at(2).rawQuery.endsWith("&activateTrafficInfo=stoerungkurz&activateTrafficInfo=stoerunglang"
                                             "&activateTrafficInfo=aufzugsinfo"));
    }

    void youngBoardsAreReusedAndConcurrentCallersShareARequest() {
        auto a = start(api().monitors({60200001}));
        auto b = start(api().monitors({60200001, 60200001}));
        QVERIFY(settle(a) && settle(b));
        QCOMPARE(monitorRequests().size(), 1);
        QVERIFY(a->value.value(60200001));
        QCOMPARE(a->value.value(60200001), b->value.value(60200001));  // the very same board
        const StationMonitorPtr first = a->value.value(60200001);

        clock().advance(9'999);
        auto reused = start(api().monitors({60200001}));
        QVERIFY(settle(reused));
        QCOMPARE(reused->value.value(60200001), first);
        QCOMPARE(monitorRequests().size(), 1);

        clock().advance(1);
        auto fresh = start(api().monitors({60200001}));
        QVERIFY(drive(fresh, 60'000));
        QCOMPARE(monitorRequests().size(), 2);
        QVERIFY(fresh->value.value(60200001) != first);
        QCOMPARE(api().cachedBoard(60200001), fresh->value.value(60200001));
    }

    void theLastTokenIsKeptForUrgentRequests() {
        // Three urgent loads at once leave one token.
        for (int id : {1, 2, 3}) load({id});
        QCOMPARE(api().tokens(), 1.0);

        // 2 s later: a forced call is urgent and spends the reserve at once.
        clock().advance(2'000);
        auto reused = start(api().monitors({1}));
        QVERIFY(settle(reused));
        QCOMPARE(monitorRequests().size(), 3);
        auto forced = start(api().monitors({1}, true));
        QVERIFY(drive(forced, 0));
        QCOMPARE(m_sentAt.last(), 2'000);

        // 10 s after that: board 1 is old but usable, so the call is not urgent. It waits
        // for a second token (1.125 − 1 + 10/16 = 0.75 now: 1.25 × 16 s = 20 s), or until
        // it is due (16 s) with one token there, whichever comes first.
        clock().advance(10'000);
        auto waiting = start(api().monitors({1}));
        QVERIFY(!drive(waiting, 15'900));
        QCOMPARE(monitorRequests().size(), 4);
        QVERIFY(drive(waiting, 100));
        QCOMPARE(m_sentAt.last(), 28'000);
    }

    void theSecondTokenCanArriveBeforeTheDueTime() {
        for (int id : {1, 2, 3}) load({id});
        clock().advance(10'000);  // 1.625 tokens: 6 s to the second one
        auto waiting = start(api().monitors({1}));
        QVERIFY(!drive(waiting, 5'900));
        QCOMPARE(api().queuedRequests(), 1);
        QVERIFY(drive(waiting, 200));
        QCOMPARE(m_sentAt.last(), 16'000);
    }

    void waitingRequestsGoOutTogetherUrgentFirst() {
        load({1, 2});
        clock().advance(20'000);
        m_scripted.push_back(FakeResponse::hold());
        auto held = start(api().monitors({3}));
        QVERIFY(waitFor([&] { return server().heldCount() == 1; }));

        auto oldA = start(api().monitors({1}));       // usable board: not urgent
        auto oldB = start(api().monitors({2}));       // not urgent either ...
        auto fresh = start(api().monitors({4}));      // no board: urgent
        auto pushB = start(api().monitors({2}, false, true));  // ... until a caller insists
        QCoreApplication::processEvents();
        QCOMPARE(api().queuedRequests(), 3);

        server().releaseHeld(FakeResponse::json(R"({"data":{"monitors":[]}})"));
        for (const auto& out : {held, oldA, oldB, fresh, pushB}) QVERIFY(drive(out, 0));
        QVERIFY(held->value.value(3)->lines.isEmpty());
        const QList<FakeRequest> sent = monitorRequests();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(divas(sent.at(2)), (QList<int>{2, 4, 1}));
        QCOMPARE(oldB->value.value(2), pushB->value.value(2));
    }

    void paceSlowsAfterThrottlesAndRecoversAfterTenCalmAnswers() {
        m_scripted.push_back(FakeResponse::text(429));
        auto throttled = start(api().monitors({1}));
        QVERIFY(drive(throttled, 0));
        QVERIFY(throttled->rateLimited);
        QCOMPARE(throttled->error, kTooMany);
        QCOMPARE(api().tokens(), 0.0);
        QCOMPARE(api().interval(), 19s);

        // Blocked for 17 s, then one token per 19 s.
        for (int i = 1; i <= 10; ++i) {
            QCOMPARE(api().interval(), 19s);
            auto out = start(api().monitors({100 + i}, true));
            QVERIFY(drive(out, 60'000, 500));
            QVERIFY(out->ok);
        }
        QCOMPARE(api().interval(), 18s);
        QCOMPARE(m_sentAt.at(1), 19'000);

        // A throttled notice list counts for the whole realtime interface.
        server().enqueue(kTrafficInfos, FakeResponse::text(503));
        auto notices = start(api().trafficInfos());
        QVERIFY(settle(notices));
        QVERIFY(notices->rateLimited);
        QCOMPARE(api().interval(), 21s);
        QCOMPARE(api().tokens(), 0.0);
    }

    void blockedScopeServesUsableBoardsAndHoldsTheRest() {
        load({1});
        clock().advance(300'000);
        server().enqueue(kTrafficInfos, FakeResponse::text(429).retryAfter("30"));
        auto notices = start(api().trafficInfos());
        QVERIFY(settle(notices));
        QVERIFY(notices->rateLimited);
        QCOMPARE(api().pausedFor(), std::optional<RealtimeApi::Duration>(30s));
        const StationMonitorPtr old = api().cachedBoard(1);

        // A 5-minute-old board comes back at once; the interface is not asked.
        auto usable = start(api().monitors({1}));
        QVERIFY(settle(usable));
        QVERIFY(usable->ok);
        QCOMPARE(usable->value.value(1), old);

        // A station without a board waits for the end of the block and 100 ms more.
        auto waiting = start(api().monitors({2}));
        QVERIFY(!drive(waiting, 30'050, 30'050));
        QCOMPARE(api().queuedRequests(), 1);
        QVERIFY(drive(waiting, 50, 50));
        QVERIFY(waiting->ok);
        QCOMPARE(monitorRequests().size(), 2);
        QCOMPARE(m_sentAt.last(), 330'100);
    }

    void failedRequestsFallBackToUsableBoards() {
        load({1});
        const StationMonitorPtr old = api().cachedBoard(1);
        clock().advance(9 * 60'000);

        m_scripted.push_back(FakeResponse::text(500));
        auto partial = start(api().monitors({1, 2}));
        QVERIFY(drive(partial, 0));
        QVERIFY(partial->ok);
        QCOMPARE(partial->value.keys(), QList<int>{1});
        QCOMPARE(partial->value.value(1), old);

        m_scripted.push_back(FakeResponse::text(500));
        auto none = start(api().monitors({2, 3}));
        QVERIFY(drive(none, 20'000));
        QVERIFY(!none->ok && !none->rateLimited);
        QCOMPARE(none->error, QStringLiteral("Server-Fehler (500). Bitte später erneut versuchen."));

        clock().advance(2 * 60'000 + 1);  // the board is now older than 600 s
        m_scripted.push_back(FakeResponse::text(500));
        auto tooOld = start(api().monitors({1}));
        QVERIFY(drive(tooOld, 20'000));
        QVERIFY(!tooOld->ok);
    }

    void fallbackBoardsAreJudgedWhenTheFailureArrives() {
        load({1});
        clock().advance(60'000);
        load({3});
        clock().advance(510'000);  // board 1 is 570 s old, board 3 510 s
        server().enqueue(kTrafficInfos, FakeResponse::text(429).retryAfter("60"));
        auto notices = start(api().trafficInfos());
        QVERIFY(settle(notices));
        QVERIFY(notices->rateLimited);

        // Station 2 has no board, so the call waits out the block; its request then fails,
        // by which time board 1 is past 600 s and must not be handed out.
        m_scripted.push_back(FakeResponse::text(500));
        auto out = start(api().monitors({1, 2, 3}));
        QVERIFY(drive(out, 61'000));
        QCOMPARE(m_sentAt.last(), 630'100);
        QVERIFY(out->ok);
        QCOMPARE(out->value.keys(), QList<int>{3});

        // Nothing left young enough: the failure itself reaches the caller.
        server().enqueue(kTrafficInfos, FakeResponse::text(429).retryAfter("60"));
        notices = start(api().trafficInfos());
        QVERIFY(settle(notices));
        m_scripted.push_back(FakeResponse::text(500));
        auto none = start(api().monitors({3, 4}));
        QVERIFY(drive(none, 120'000, 500));
        QVERIFY(!none->ok);
        QCOMPARE(none->error, QStringLiteral("Server-Fehler (500). Bitte später erneut versuchen."));
    }

    void answersOfTheWrongShapeFailTheRequest_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("properties a list") << QByteArray(R"({"data":{"monitors":[{"locationStop":{"properties":[]}}]}})");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("monitors a text") << QByteArray(R"({"data":{"monitors":"x"}})");
        QTest::newRow("cut after a 200") << QByteArray();
    }
    void answersOfTheWrongShapeFailTheRequest() {
        QFETCH(QByteArray, answer);
        FakeResponse response = FakeResponse::json(answer);
        if (answer.isEmpty()) {
            response = FakeResponse::json(R"({"data":{"monitors":[]}})");
            response.mode = FakeResponse::Mode::Truncate;
            response.truncateAt = 10;
        }
        m_scripted.push_back(response);
        auto out = start(api().monitors({1}));
        QVERIFY(drive(out, 0));
        QVERIFY(!out->ok);
        QCOMPARE(out->error, QStringLiteral("Unerwartete Antwort vom Server."));
        QVERIFY(!api().cachedBoard(1));
    }

    // An answer that fails reading (below the top level too, or listing items of which none
    // can be read) keeps nothing: the last good board or notice list still stands in, and a
    // retry asks the server, whose good answer then shows.
    void unreadableAnswersAreNeitherKeptNorServedAgain_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray stop = R"("locationStop": {"properties": {"name": 1}})";
        QTest::newRow("monitors: none an object") << kMonitor << QByteArray(R"({"data": {"monitors": [1]}})");
        QTest::newRow("monitors: none with a station")
            << kMonitor << QByteArray(R"({"data": {"monitors": [{"lines": []}]}})");
        QTest::newRow("monitors: traffic infos none an object")
            << kMonitor << R"({"data": {"monitors": [{)" + stop + R"(}], "trafficInfos": [1]}})";
        QTest::newRow("monitors: departures a text")
            << kMonitor << R"({"data": {"monitors": [{)" + stop + R"(, "lines": [{"departures": "x"}]}]}})";
        QTest::newRow("traffic infos: none an object") << kTrafficInfos << QByteArray(R"({"data": {"trafficInfos": ["x"]}})");
        QTest::newRow("traffic infos: a title a list")
            << kTrafficInfos << QByteArray(R"({"data": {"trafficInfos": [{"title": ["x"]}]}})");
        QTest::newRow("traffic infos: attributes a text")
            << kTrafficInfos << QByteArray(R"({"data": {"trafficInfos": [{"name": "a", "attributes": "x"}]}})");
        QTest::newRow("news: none an object") << kNews << QByteArray(R"({"data": {"pois": [1]}})");
        QTest::newRow("news: time a number") << kNews << QByteArray(R"({"data": {"pois": [{"time": 5}]}})");
    }
    void unreadableAnswersAreNeitherKeptNorServedAgain() {
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        if (path == kMonitor) {
            const StationMonitorPtr good = load({1}).value(1);
            QVERIFY(good && !good->lines.isEmpty());
            clock().advance(RealtimeApi::kReuseAge.count() + 1000);
            m_scripted.push_back(FakeResponse::json(answer));
            const StationBoards standIn = load({1});
            QCOMPARE(monitorRequests().size(), 2);
            QCOMPARE(standIn.value(1), good);
            QCOMPARE(api().cachedBoard(1), good);

            const StationBoards retried = load({1}, true);
            QCOMPARE(monitorRequests().size(), 3);
            QVERIFY(retried.value(1) && retried.value(1) != good);
            QCOMPARE(retried.value(1)->lines.size(), good->lines.size());
            QCOMPARE(api().cachedBoard(1), retried.value(1));
            return;
        }
        const bool traffic = path == kTrafficInfos;
        const FakeResponse good =
            FakeResponse::json(Fixtures::read(traffic ? "realtime/traffic-info-list.json" : "realtime/news-list.json"));
        server().enqueue(path, good);
        server().enqueue(path, FakeResponse::json(answer));
        server().enqueue(path, good);
        const auto ask = [&] {
            auto out = start(traffic ? api().trafficInfos() : api().news());
            if (!settle(out)) qWarning("the notice list did not come");
            return out;
        };
        const Notices first = ask();
        QVERIFY(first->ok && !first->value.isEmpty());

        clock().advance(traffic ? 60'000 : 300'000);
        const Notices standIn = ask();
        QCOMPARE(server().requestCount(path), 2);
        QVERIFY2(standIn->ok, qPrintable(standIn->error));
        QCOMPARE(standIn->value.size(), first->value.size());

        const Notices retried = ask();
        QCOMPARE(server().requestCount(path), 3);
        QVERIFY2(retried->ok, qPrintable(retried->error));
        QCOMPARE(retried->value.size(), first->value.size());
    }

    // An API that goes ends its callers' waits then and there: no event loop may run again.
    void closingEndsWaitingCallersAtOnce() {
        auto queued = start(api().monitors({60200001}));
        auto second = start(api().monitors({60200002}));
        QVERIFY(!queued->done && !second->done);
        m_api.reset();
        QVERIFY(queued->done && second->done);
        QVERIFY(!queued->ok && !second->ok);
        QCOMPARE(queued->error, ApiMessages::noConnection());
    }

    // Callers resume once the API has settled its state: one that asks for a board of the
    // same batch at once finds nothing loading and nothing pending, and gets a request of
    // its own instead of a share of the batch that has just ended.
    void aResumedCallerAsksAgainWithARequestOfItsOwn() {
        auto seen = std::make_shared<Resumed>();
        (void)askAgain(m_api.get(), {1}, {2}, seen);
        auto other = start(api().monitors({2}));
        QVERIFY(settle(other));
        QVERIFY(other->ok);
        QVERIFY(seen->next);
        QVERIFY(!seen->loading);
        QCOMPARE(seen->queued, 0);
        QVERIFY(drive(seen->next, 0));
        QVERIFY(seen->next->ok);

        const QList<FakeRequest> sent = monitorRequests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(divas(sent.at(0)), (QList<int>{1, 2}));
        QCOMPARE(divas(sent.at(1)), QList<int>{2});
        QVERIFY(seen->next->value.value(2) != other->value.value(2));
        QCOMPARE(api().cachedBoard(2), seen->next->value.value(2));
    }

    // A caller that ends the API as its boards come: the API touches nothing of itself after
    // that (the sanitizers watch) and the other callers end too: with the batch's boards after
    // an answer; while the interface is blocked, with the throttling failure, as no stand-in
    // board is left with the API gone.
    void aResumedCallerMayEndTheApi_data() {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("answered") << false;
        QTest::newRow("blocked") << true;
    }
    void aResumedCallerMayEndTheApi() {
        QFETCH(bool, blocked);
        if (blocked) {
            load({1, 2});
            clock().advance(300'000);
            server().enqueue(kTrafficInfos, FakeResponse::text(429).retryAfter("30"));
            auto notices = start(api().trafficInfos());
            QVERIFY(settle(notices));
            QVERIFY(api().pausedFor());
        }
        auto ended = std::make_shared<bool>(false);
        (void)endApi(&m_api, {1}, ended);
        auto other = start(api().monitors({2}));
        QVERIFY(waitFor([&] { return *ended; }));
        QVERIFY(!m_api);
        QVERIFY(other->done);
        QCOMPARE(other->ok, !blocked);
        QCOMPARE(other->rateLimited, blocked);
        QCOMPARE(bool(other->value.value(2)), !blocked);
        QCOMPARE(monitorRequests().size(), 1);
    }

    void boardCacheEvictsTheFirstInserted() {
        load(stations(1, 400));
        QCOMPARE(api().cachedIds().size(), 400);
        const StationMonitorPtr before = api().cachedBoard(1);
        load({1}, true);  // refreshed, but keeps its place
        QVERIFY(api().cachedBoard(1) != before);
        QCOMPARE(api().cachedIds().constFirst(), 1);

        load({401});
        const QList<int> ids = api().cachedIds();
        QCOMPARE(ids.size(), 400);
        QVERIFY(!ids.contains(1));
        QCOMPARE(ids.constFirst(), 2);
        QCOMPARE(ids.constLast(), 401);
    }

    void monitorAnswersStayOutOfTheResponseCacheWhileNoticeListsAreKept() {
        server().serve(kTrafficInfos, FakeResponse::json(Fixtures::read("realtime/traffic-info-list.json")));
        QCOMPARE(load(stations(60200001, 130)).size(), 130);
        QCOMPARE(monitorRequests().size(), 3);
        QCOMPARE(m_client->cacheSize(), 0);

        auto notices = start(api().trafficInfos());
        QVERIFY(settle(notices));
        QCOMPARE(m_client->cacheSize(), 1);
        QCOMPARE(load(stations(60300001, 60), true).size(), 60);
        QCOMPARE(m_client->cacheSize(), 1);

        // The kept notice list is still served stale while the interface throttles.
        clock().advance(120'000);
        server().enqueue(kTrafficInfos, FakeResponse::text(503));
        auto stale = start(api().trafficInfos());
        QVERIFY(settle(stale));
        QVERIFY(stale->ok);
        QCOMPARE(stale->value.size(), 3);
        QCOMPARE(server().requestCount(kTrafficInfos), 2);
    }

    void noticeListsAreCachedAndCharged() {
        server().serve(kTrafficInfos, FakeResponse::json(Fixtures::read("realtime/traffic-info-list.json")));
        server().serve(kNews, FakeResponse::json(Fixtures::read("realtime/news-list.json")));

        auto first = start(api().trafficInfos());
        QVERIFY(settle(first));
        QCOMPARE(first->value.size(), 3);
        QCOMPARE(first->value.at(0).name, QStringLiteral("ma_1"));
        QCOMPARE(api().tokens(), 3.0);

        clock().advance(59'999);
        auto cached = start(api().trafficInfos());
        QVERIFY(settle(cached));
        QCOMPARE(cached->value.size(), 3);
        QCOMPARE(server().requestCount(kTrafficInfos), 1);
        QCOMPARE(api().tokens(), 3.0);

        clock().advance(1);
        auto again = start(api().trafficInfos());
        QVERIFY(settle(again));
        QCOMPARE(server().requestCount(kTrafficInfos), 2);

        auto news = start(api().news());
        QVERIFY(settle(news));
        QCOMPARE(news->value.size(), 2);
        QCOMPARE(news->value.at(1).kind, DisruptionKind::elevatorPlanned);

        // A wrong type inside the list fails it, in the user's language, once no earlier list
        // can stand in.
        useLanguage(QStringLiteral("en"));
        server().serve(kNews, FakeResponse::json(R"({"data":{"pois":[{"title":["x"]}]}})"));
        clock().advance(600'000);
        auto broken = start(api().news());
        QVERIFY(settle(broken));
        QVERIFY(!broken->ok);
        QCOMPARE(broken->error, QStringLiteral("Unexpected response from the server."));
        useLanguage(QStringLiteral("de"));
    }
};

QTEST_GUILESS_MAIN(TestRealtimeApi)
#include "test_realtime_api.moc"
