// The JSON client against the fake operator server, on the virtual clock.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QTcpServer>
#include <QThreadPool>
#include <QtTest>
#include <atomic>
#include <memory>

#include "api/http.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "virtual_clock.h"

using namespace std::chrono_literals;
using Duration = JsonClient::Duration;
using OptDuration = std::optional<Duration>;

namespace {

// Shared record between a running request and its test. The coroutine writes it on completion and
// the test reads it, so both hold it through a shared_ptr. While waiter is set, it points at an
// event loop on the stack of settle().
struct Outcome {
    bool done = false;
    bool ok = false;
    bool rateLimited = false;
    QJsonObject json;
    QString error;
    QEventLoop* waiter = nullptr;
};

// A coroutine must not be a capturing lambda: the captures die with the lambda object.
QCoro::Task<> capture(QCoro::Task<QJsonObject> task, std::shared_ptr<Outcome> out) {
    // Only the first handler sets rateLimited, which is how the tests tell a throttle from other
    // failures. Another exception type would skip the lines after the handlers, leave done false
    // and make settle() run into its time limit.
    try {
        out->json = co_await std::move(task);
        out->ok = true;
    } catch (const RateLimitException& e) {
        out->rateLimited = true;
        out->error = e.message();
    } catch (const ApiException& e) {
        out->error = e.message();
    }
    // done is set before the loop is told to quit, so settle() reads the final state when exec()
    // returns. waiter is null if the task ends before anybody waits for it.
    out->done = true;
    if (out->waiter) out->waiter->quit();
}

// The task that capture() returns is dropped on purpose. A QCoro coroutine starts at once and
// keeps running without its task object, and the shared_ptr passed by value keeps the outcome
// alive until it ends.
std::shared_ptr<Outcome> start(QCoro::Task<QJsonObject>&& task) {
    auto out = std::make_shared<Outcome>();
    (void)capture(std::move(task), out);
    return out;
}

// Waits for real network replies (the virtual clock does not move meanwhile).
bool settle(const std::shared_ptr<Outcome>& out) {
    // A finished coroutine has nobody left to quit a loop, so waiting here would last the full
    // five seconds. This also makes settle(a) && settle(b) work when b ends during the wait for a.
    if (out->done) return true;
    QEventLoop loop;
    out->waiter = &loop;
    // A limit in real time, so that a reply that does not come fails the test instead of hanging
    // it. The loop is the receiver, so a timer still pending when the loop goes out of scope calls
    // nothing.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop dies with this call. After a timeout the coroutine may still finish later, and it
    // would then quit a loop that no longer exists.
    out->waiter = nullptr;
    return out->done;
}

// Starts one request, waits for it and returns a copy of its outcome. The result of settle() is
// not passed on: after a timeout the copy has done and ok false and an empty error, so a test that
// only checks for failure should look at done or the message too.
Outcome run(QCoro::Task<QJsonObject>&& task) {
    auto out = start(std::move(task));
    settle(out);
    return *out;
}

// Builds a JSON object of exactly the given length. The text before the padding takes 8 bytes and
// the text after it 2, so a size of 32768 gives 32758 letters. Sizes below 10 cannot be met.
QByteArray objectOfSize(qsizetype size) {
    QByteArray body = R"({"pad":")";
    body += QByteArray(size - body.size() - 2, 'x');
    body += R"("})";
    return body;
}

// Waits for `address`, notes how many exchanges the client still has on their way, then
// ends the client.
QCoro::Task<> endClient(std::unique_ptr<JsonClient>* client, QUrl address, std::shared_ptr<int> inFlightSeen) {
    // The client is reached through the pointer to its owner, which has to outlive this coroutine.
    // If the request throws, neither of the last two steps runs and the caller's initial count
    // stays in place.
    QCoro::Task<QJsonObject> waiting = (*client)->get(address);
    (void)co_await std::move(waiting);
    *inFlightSeen = (*client)->inFlight();
    // Destroys the client while the coroutine it has just resumed is still running, so nothing
    // after this may use it.
    client->reset();
}

// The "now" for the retryAfter() table. The dates there are offsets from it: 07:01:30 is 90 s
// ahead and 09:00:00 is two hours ahead.
const QDateTime kStartUtc(QDate(2026, 12, 15), QTime(7, 0), Qt::UTC);

// The German throttle message, shared by several tests. It matches because init() selects German
// before each test.
const QString kTooMany = QStringLiteral("Gerade zu viele Anfragen – die Daten werden gleich wieder aktualisiert.");

}  // namespace

// QtTest calls init() before and cleanup() after each test function, once per data row, so each
// row starts with a new clock, server and client. Deadlines, cache ages and throttle blocks follow
// the virtual clock and move when a test advances it, while replies travel over real sockets and
// need a running event loop.
class TestJsonClient : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualClock> m_clock;
    std::unique_ptr<FakeOperatorServer> m_server;
    // Declared after the clock and the server, so that even without cleanup() it would be
    // destroyed before them.
    std::unique_ptr<JsonClient> m_client;

    VirtualClock& clock() { return m_clock->clock; }
    FakeOperatorServer& server() { return *m_server; }
    JsonClient& client() { return *m_client; }
    // Needs a listening server, since the base address comes from it. Tests count requests by path
    // alone, while the client's cache tells addresses apart by their query as well.
    QUrl url(const QString& pathAndQuery) const { return QUrl(m_server->baseUrl() + pathAndQuery); }

private slots:
    // The virtual clock is installed before the client is made, and the server listens before a
    // test asks for its address. A failed QVERIFY here returns early, and QtTest then skips the
    // test function.
    void init() {
        useLanguage(QStringLiteral("de"));
        m_clock = std::make_unique<ScopedVirtualClock>();
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_client = std::make_unique<JsonClient>();
    }
    void cleanup() {
        // The client goes first, while the server and the clock it works with still exist. The
        // reset does nothing when a test has already ended the client.
        m_client.reset();
        m_server.reset();
        m_clock.reset();
        // The language outlives the fixture, and one test switches it to English.
        useLanguage(QStringLiteral("de"));
    }

    void concurrentGetsShareOneExchangeEachWithItsOwnFallback() {
        const QString path = QStringLiteral("/ogd_realtime/monitor");
        const QUrl address = url(path + "?diva=60201234");
        server().enqueue(path, FakeResponse::json(R"({"n":1})"));
        QCOMPARE(run(client().get(address)).json.value("n").toInt(), 1);
        // Makes the cached answer a minute old, which is still well within the ten minutes for
        // which it may stand in after a failure.
        clock().advance(60'000);

        FakeResponse slow = FakeResponse::json(R"({"n":2})");
        // Keeps the exchange on its way in real time, so that the second get() finds it running
        // and joins it.
        slow.delayMs = 50;
        server().enqueue(path, slow);
        auto a = start(client().get(address));
        auto b = start(client().get(address));
        QVERIFY(settle(a) && settle(b));
        // One request filled the cache and one served both callers. Without sharing this would be
        // 3.
        QCOMPARE(server().requestCount(path), 2);
        QCOMPARE(a->json, b->json);
        QCOMPARE(a->json.value("n").toInt(), 2);

        // One failed exchange: the caller that allows stale data gets the cached answer.
        slow = FakeResponse::text(500);
        slow.delayMs = 50;
        server().enqueue(path, slow);
        // Both callers join the same failing exchange and differ only in whether stale data is
        // allowed, so the fallback has to be decided for each caller and not for the exchange.
        a = start(client().get(address, true));
        b = start(client().get(address, false));
        QVERIFY(settle(a) && settle(b));
        QCOMPARE(server().requestCount(path), 3);
        QVERIFY(a->ok);
        QCOMPARE(a->json.value("n").toInt(), 2);
        QVERIFY(!b->ok);
        QCOMPARE(b->error, QStringLiteral("Server-Fehler (500). Bitte später erneut versuchen."));

        // Without anything cached both fail the same way.
        slow = FakeResponse::text(503);
        slow.delayMs = 50;
        server().enqueue(path, slow);
        // Another query is another cache entry, so there is nothing to fall back on. That this
        // request reaches the server also shows that the 500 before it did not block the scope,
        // while the 503 now counts as a throttle.
        const QUrl other = url(path + "?diva=60200001");
        a = start(client().get(other));
        b = start(client().get(other));
        QVERIFY(settle(a) && settle(b));
        QCOMPARE(server().requestCount(path), 4);
        QVERIFY(a->rateLimited && b->rateLimited);

        // Checks every request the server saw in this test, including the failed ones. The header
        // names are looked up in lower case.
        for (const FakeRequest& request : server().requests()) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.headers.value("user-agent"), QByteArray("Kolvane/1.0 (Qt)"));
            QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));
        }
    }

    void throttleBacksOffAndSuccessResets() {
        const QUrl address = url("/ogd_realtime/monitor");
        server().serve("/ogd_realtime/monitor", FakeResponse::text(429));
        // The expected waits without a Retry-After header: 17 s doubles to 34 s, the next doubling
        // would be 68 s and is cut to 60 s, and there it stays.
        for (const qint64 seconds : {17, 34, 60, 60}) {
            const Outcome throttled = run(client().get(address, false));
            QVERIFY(throttled.rateLimited);
            QCOMPARE(throttled.error, kTooMany);
            QCOMPARE(client().blockedFor(address), OptDuration(seconds * 1000));

            // The whole scope waits without sending anything; other scopes do not.
            const int sent = server().requestCount();
            // This address shares the first path segment with the throttled one and is refused
            // locally: the caller sees a throttle, but the server's request count does not move.
            // The routing address below has another first segment and is not blocked.
            QVERIFY(run(client().get(url("/ogd_realtime/trafficInfoList"), false)).rateLimited);
            QCOMPARE(server().requestCount(), sent);
            QCOMPARE(client().blockedFor(url("/ogd_routing/XML_TRIP_REQUEST2")), std::nullopt);

            clock().advance(seconds * 1000);
            // At the exact end of the block the remaining time is 0 ms and still present. The
            // block is gone one millisecond later, which is why tests step one past it before they
            // ask again.
            QCOMPARE(client().blockedFor(address), OptDuration(0ms));
            clock().advance(1);
            QCOMPARE(client().blockedFor(address), std::nullopt);
        }
        // Each round made two refused calls but only one reached the server, so 4 and not 8: calls
        // turned away by the block are not counted.
        QCOMPARE(client().throttleCount(address), 4);

        // An enqueued response is used once and goes before the standing one set by serve(). So
        // the next get() succeeds and the one after it meets the 429 again.
        server().enqueue("/ogd_realtime/monitor", FakeResponse::json("{}"));
        QVERIFY(run(client().get(address, false)).ok);
        QVERIFY(run(client().get(address, false)).rateLimited);
        // The success reset the wait to its first step of 17 s, but the throttle count is a
        // running total and goes on from 4 to 5.
        QCOMPARE(client().blockedFor(address), OptDuration(17s));
        QCOMPARE(client().throttleCount(address), 5);
    }

    void retryAfterHeaderSetsTheBlock_data() {
        QTest::addColumn<QByteArray>("header");  // empty: an HTTP date `dateOffset` s from now
        QTest::addColumn<int>("dateOffset");
        QTest::addColumn<qint64>("expectedMs");
        QTest::newRow("120 s") << QByteArray("120") << 0 << qint64(120'000);
        // A wait of zero would mean no block at all, so one second is the least that a throttle
        // answer sets. A date in the past ends at the same floor.
        QTest::newRow("0 becomes 1 s") << QByteArray("0") << 0 << qint64(1000);
        QTest::newRow("7200 capped at an hour") << QByteArray("7200") << 0 << qint64(3'600'000);
        QTest::newRow("date in the past") << QByteArray() << -3600 << qint64(1000);
        QTest::newRow("date 90 s ahead") << QByteArray() << 90 << qint64(90'000);
        // Text that is neither a number nor a date is treated as if the header were missing, so
        // the first back-off step applies.
        QTest::newRow("garbage falls back to 17 s") << QByteArray("soon-ish") << 0 << qint64(17'000);
    }
    void retryAfterHeaderSetsTheBlock() {
        QFETCH(QByteArray, header);
        QFETCH(int, dateOffset);
        QFETCH(qint64, expectedMs);
        if (header.isEmpty()) {
            // The date is taken from the virtual clock, the same time the block is measured on, so
            // the expected wait comes out exact.
            const QDateTime date = clock().now().toUTC().addSecs(dateOffset);
            // HTTP dates need English day and month names, hence the C locale whatever language
            // the system uses.
            header = QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
        }
        const QUrl address = url("/ogd_realtime/monitor");
        server().enqueue("/ogd_realtime/monitor", FakeResponse::text(429).retryAfter(header));
        QVERIFY(run(client().get(address, false)).rateLimited);
        QCOMPARE(client().blockedFor(address), OptDuration(expectedMs));
    }

    // Checks the parser on its own, without client or server. A result of none leaves the wait to
    // the caller, as the garbage row of the table before shows.
    void retryAfterReadsSecondsAndTheThreeDateForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("nowMsec");
        QTest::addColumn<qint64>("expectedMs");  // -1: none
        QTest::newRow("absent") << QString() << false << 0 << qint64(-1);
        QTest::newRow("blanks") << "   " << true << 0 << qint64(-1);
        QTest::newRow("padded seconds") << " 45 " << true << 0 << qint64(45'000);
        QTest::newRow("negative seconds") << "-5" << true << 0 << qint64(1000);
        // Far beyond a 64-bit integer. A number that overflows has to be read as a very long wait
        // and end at the cap of one hour, not be taken for unreadable text.
        QTest::newRow("too many digits") << "99999999999999999999999" << true << 0 << qint64(3'600'000);
        QTest::newRow("IMF-fixdate") << "Tue, 15 Dec 2026 07:01:30 GMT" << true << 0 << qint64(90'000);
        QTest::newRow("RFC 850") << "Tuesday, 15-Dec-26 07:01:30 GMT" << true << 0 << qint64(90'000);
        QTest::newRow("asctime") << "Tue Dec 15 07:01:30 2026" << true << 0 << qint64(90'000);
        // The asctime form pads a one-digit day with a second blank, which the parser has to
        // accept. The date is ten days past, so the floor of one second applies.
        QTest::newRow("asctime padded day, past") << "Sat Dec  5 07:01:30 2026" << true << 0 << qint64(1000);
        QTest::newRow("two hours ahead") << "Tue, 15 Dec 2026 09:00:00 GMT" << true << 0 << qint64(3'600'000);
        // 07:00:01 less 07:00:00.250 leaves 750 ms. The one-second floor is for dates that are not
        // ahead; a short wait that is still ahead is kept as it is.
        QTest::newRow("under a second kept") << "Tue, 15 Dec 2026 07:00:01 GMT" << true << 250 << qint64(750);
        QTest::newRow("impossible date") << "Tue, 32 Dec 2026 07:00:00 GMT" << true << 0 << qint64(-1);
        QTest::newRow("local time is no HTTP date") << "Tue, 15 Dec 2026 07:01:30 CET" << true << 0 << qint64(-1);
    }
    void retryAfterReadsSecondsAndTheThreeDateForms() {
        QFETCH(QString, text);
        QFETCH(bool, present);
        QFETCH(int, nowMsec);
        QFETCH(qint64, expectedMs);
        const QDateTime now = kStartUtc.addMSecs(nowMsec);
        const auto wait = JsonClient::retryAfter(present ? std::optional(text) : std::nullopt, now);
        // The tables cannot hold an empty optional, so -1 stands for it and is turned back here.
        QCOMPARE(wait, expectedMs < 0 ? std::nullopt : OptDuration(expectedMs));
    }

    void staleThrottleAnswersNeitherExtendNorClearTheBlock() {
        // Three requests of one scope on their way; the first throttle answer blocks it.
        server().serve("/ogd_realtime/a", FakeResponse::text(429));
        // If this answer counted, the block would last 600 s. It arrives 150 ms after the request,
        // when the first 429 has already blocked the scope.
        FakeResponse late429 = FakeResponse::text(429).retryAfter("600");
        late429.delayMs = 150;
        server().serve("/ogd_realtime/b", late429);
        FakeResponse late200 = FakeResponse::json(R"({"ok":true})");
        // The last of the three to arrive, so it meets a block that was set after its own request
        // went out.
        late200.delayMs = 300;
        server().serve("/ogd_realtime/c", late200);

        // All three have to start before an event loop runs. A get() made after the first 429 came
        // in would be refused without a request.
        auto a = start(client().get(url("/ogd_realtime/a"), false));
        auto b = start(client().get(url("/ogd_realtime/b"), false));
        auto c = start(client().get(url("/ogd_realtime/c"), false));
        QVERIFY(settle(a) && settle(b) && settle(c));
        QVERIFY(a->rateLimited && b->rateLimited);
        QVERIFY(c->ok);  // the answer itself is still delivered
        // Exactly 17 s although real time has passed, because the virtual clock stood still while
        // the replies came in.
        QCOMPARE(client().blockedFor(url("/ogd_realtime/x")), OptDuration(17s));
        QCOMPARE(client().throttleCount(url("/ogd_realtime/x")), 1);

        // The failure count was not raised by the stale answer, nor reset by the stale 200.
        clock().advance(17'001);
        QVERIFY(run(client().get(url("/ogd_realtime/a"), false)).rateLimited);
        // 34 s is the second step, so the count stood at one. Had the late 429 raised it, this
        // would be 60 s; had the late 200 reset it, 17 s.
        QCOMPARE(client().blockedFor(url("/ogd_realtime/x")), OptDuration(34s));
    }

    void blockedScopeFallsBackToRecentAnswers_data() {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("allowStale");
        QTest::addColumn<bool>("served");
        QTest::newRow("5 min old") << qint64(300'000) << true << true;
        QTest::newRow("5 min old, stale not allowed") << qint64(300'000) << false << false;
        // The limit lies at ten minutes, or 600,000 ms, and this is the last millisecond that must
        // still be served.
        QTest::newRow("just under 10 min") << qint64(599'999) << true << true;
        QTest::newRow("11 min old") << qint64(660'000) << true << false;
    }
    void blockedScopeFallsBackToRecentAnswers() {
        QFETCH(qint64, ageMs);
        QFETCH(bool, allowStale);
        QFETCH(bool, served);
        const QUrl address = url("/ogd_realtime/monitor?diva=1");
        server().enqueue("/ogd_realtime/monitor", FakeResponse::json(R"({"n":1})"));
        QVERIFY(run(client().get(address)).ok);
        clock().advance(ageMs);
        // A 503 on another path of the same scope sets the block. The address under test is not
        // asked here, so its cached answer stays as it was.
        server().enqueue("/ogd_realtime/news", FakeResponse::text(503));
        QVERIFY(run(client().get(url("/ogd_realtime/news"), false)).rateLimited);

        const Outcome outcome = run(client().get(address, allowStale));
        QCOMPARE(outcome.ok, served);
        QCOMPARE(outcome.rateLimited, !served);
        if (served) QCOMPARE(outcome.json.value("n").toInt(), 1);
        // Still the one request that filled the cache: whether the cached answer was served or the
        // call failed, the blocked scope sent nothing.
        QCOMPARE(server().requestCount("/ogd_realtime/monitor"), 1);
    }

    void cacheForServesYoungAnswersWithoutARequest_data() {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("blockScope");
        QTest::addColumn<int>("expectedRequests");
        // An answer has to be younger than the given age: at 59 s it is served from the cache, at
        // exactly 60 s the server is asked again.
        QTest::newRow("59 s") << qint64(59'000) << false << 1;
        QTest::newRow("60 s") << qint64(60'000) << false << 2;
        // A young answer is served even in a blocked scope and with stale data disallowed, so the
        // cache is looked at before the block.
        QTest::newRow("59 s, scope blocked") << qint64(59'000) << true << 1;
    }
    void cacheForServesYoungAnswersWithoutARequest() {
        QFETCH(qint64, ageMs);
        QFETCH(bool, blockScope);
        QFETCH(int, expectedRequests);
        const QUrl address = url("/ogd_realtime/trafficInfoList?name=stoerunglang");
        server().serve("/ogd_realtime/trafficInfoList", FakeResponse::json(R"({"n":1})"));
        QVERIFY(run(client().get(address)).ok);
        clock().advance(ageMs);
        if (blockScope) {
            server().enqueue("/ogd_realtime/news", FakeResponse::text(429));
            QVERIFY(run(client().get(url("/ogd_realtime/news"), false)).rateLimited);
        }
        // isCached() has to agree with what get() does next: it is true in just those rows where
        // no second request goes out.
        QCOMPARE(client().isCached(address, 60s), expectedRequests == 1);
        const Outcome outcome = run(client().get(address, false, 60s));
        QVERIFY(outcome.ok);
        QCOMPARE(server().requestCount("/ogd_realtime/trafficInfoList"), expectedRequests);
    }

    // Eviction follows the order of storing. Answers 0 to 299 fill the cache, 0 is fetched again
    // and moves behind 299, and storing 300 pushes out the oldest, which is now 1. If a repeated
    // store kept its old place, 0 would go instead.
    void cacheKeepsThe300NewestInsertions() {
        server().serve("/ogd_realtime/monitor", FakeResponse::json("{}"));
        auto address = [this](int i) { return url(QStringLiteral("/ogd_realtime/monitor?diva=%1").arg(i)); };
        for (int i = 0; i < 300; ++i) QVERIFY(run(client().get(address(i))).ok);
        QVERIFY(run(client().get(address(0))).ok);  // stored again: now the newest
        QVERIFY(run(client().get(address(300))).ok);
        // The clock has not moved, so every answer has age zero and an hour cannot rule one out. A
        // false result means that the entry was evicted.
        QVERIFY(client().isCached(address(0), 1h));
        QVERIFY(!client().isCached(address(1), 1h));
        QVERIFY(client().isCached(address(2), 1h));
        QVERIFY(client().isCached(address(300), 1h));
    }

    void longBodiesDecodeOnAWorker_data() {
        QTest::addColumn<int>("size");
        // The two rows sit on either side of the limit: a body of 32,768 bytes is the first that
        // goes to a worker.
        QTest::addColumn<int>("onWorker");
        QTest::newRow("32,767 bytes") << 32767 << 0;
        QTest::newRow("32,768 bytes") << 32768 << 1;
    }
    void longBodiesDecodeOnAWorker() {
        QFETCH(int, size);
        QFETCH(int, onWorker);
        const QByteArray body = objectOfSize(size);
        QCOMPARE(body.size(), size);
        // The counter belongs to the class and keeps its value from test to test, so only the
        // difference means anything.
        const int before = JsonClient::workerDecodeCount();
        auto out = start(JsonClient::decodeJson(body));
        // No event loop has run since the start, so even a short body decoded on this thread must
        // not have finished yet. Callers can rely on not being resumed inside their own call.
        QVERIFY(!out->done);  // asynchronous either way
        QVERIFY(settle(out));
        QVERIFY(out->ok);
        // The 10 bytes around the padding are not part of the value.
        QCOMPARE(out->json.value("pad").toString().size(), size - 10);
        QCOMPARE(JsonClient::workerDecodeCount() - before, onWorker);
    }

    void decodingRejectsAnythingButAnObject_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::newRow("array") << QByteArray("[{}]") << false;
        // 40,002 bytes, so this one is decoded on a worker and its failure has to reach the caller
        // from there as the same exception.
        QTest::newRow("long array") << "[" + objectOfSize(40'000) + "]" << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // The byte 0xFF cannot occur in UTF-8. It becomes U+FFFD and the rest of the answer stays
        // usable, so one bad character in a name does not cost the whole reply.
        QTest::newRow("malformed UTF-8 replaced") << QByteArray("{\"name\":\"Karlsplatz \xff\"}") << true;
    }
    void decodingRejectsAnythingButAnObject() {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        const Outcome out = run(JsonClient::decodeJson(body));
        QCOMPARE(out.ok, ok);
        if (ok) QCOMPARE(out.json.value("name").toString(), QStringLiteral("Karlsplatz \uFFFD"));
        else QCOMPARE(out.error, QStringLiteral("Unerwartete Antwort vom Server."));
    }

    void failuresCarryLocalisedMessages_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("rateLimited");
        // Each entry holds the scenario, the English text and the German text. The loop below
        // turns it into two rows, so the 6 scenarios give 12.
        const QList<std::tuple<QString, QString, QString>> cases = {
            {"timeout", "Timed out – please try again later.",
             "Zeitüberschreitung – bitte später erneut versuchen."},
            {"reset", "No connection. Are you online?", "Keine Verbindung. Bist du online?"},
            {"cut after a 200", "Unexpected response from the server.", "Unerwartete Antwort vom Server."},
            {"502", "Server error (502). Please try again later.",
             "Server-Fehler (502). Bitte später erneut versuchen."},
            {"array", "Unexpected response from the server.", "Unerwartete Antwort vom Server."},
            {"429", "Too many requests right now – the data will refresh again shortly.", kTooMany},
        };
        for (const auto& [scenario, en, de] : cases) {
            const bool limited = scenario == QLatin1String("429");
            QTest::newRow(qPrintable("en " + scenario)) << "en" << scenario << en << limited;
            QTest::newRow(qPrintable("de " + scenario)) << "de" << scenario << de << limited;
        }
    }
    void failuresCarryLocalisedMessages() {
        QFETCH(QString, language);
        QFETCH(QString, scenario);
        QFETCH(QString, message);
        QFETCH(bool, rateLimited);
        useLanguage(language);
        const QString path = QStringLiteral("/ogd_realtime/monitor");
        // The scenarios for a reset and a cut connection change this response, and the others
        // replace it. Each row matches one scenario at most, so a replacement cannot discard a
        // mode set before it.
        FakeResponse response = FakeResponse::json(R"({"data":{}})");
        if (scenario == "timeout") response = FakeResponse::hold();
        if (scenario == "reset") response.mode = FakeResponse::Mode::Reset;
        if (scenario == "cut after a 200") {
            response.mode = FakeResponse::Mode::Truncate;
            // The client receives the 200 status and then only 4 of the 11 body bytes. Since an
            // answer had begun, the message is about an unexpected response and not about a
            // missing connection.
            response.truncateAt = 4;
        }
        if (scenario == "502") response = FakeResponse::text(502, "Bad Gateway");
        if (scenario == "array") response = FakeResponse::json(R"([{"data":{}}])");
        if (scenario == "429") response = FakeResponse::text(429);
        server().serve(path, response);

        auto out = start(client().get(url(path), false));
        if (scenario == "timeout") {
            // The clock moves only once the server holds the request, so what runs out is the wait
            // for the answer. The 15 s are the time limit of a get() that names none.
            QTRY_COMPARE(server().heldCount(), 1);
            clock().advance(15'000);
        }
        QVERIFY(settle(out));
        QVERIFY(!out->ok);
        QCOMPARE(out->error, message);
        QCOMPARE(out->rateLimited, rateLimited);
    }

    void quotaAnswersThrottleOther403sDoNot_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("throttles");
        QTest::newRow("Abfragelimit")
            << QByteArray(R"({"message":{"value":"Abfragelimit überschritten"}})") << true;
        QTest::newRow("message code 316") << QByteArray(R"({"message":{"messageCode":316}})") << true;
        // Blanks on either side of the colon are legal JSON and must not hide the code.
        QTest::newRow("code 316 spaced") << QByteArray(R"({"messageCode" :  316 })") << true;
        // Begins with the same digits as the quota code, so the match has to cover the whole
        // number and not just its start.
        QTest::newRow("code 3160") << QByteArray(R"({"message":{"messageCode":3160}})") << false;
        QTest::newRow("plain forbidden") << QByteArray("Forbidden") << false;
    }
    void quotaAnswersThrottleOther403sDoNot() {
        QFETCH(QByteArray, body);
        QFETCH(bool, throttles);
        const QUrl address = url("/ogd_realtime/monitor");
        server().serve("/ogd_realtime/monitor", FakeResponse::text(403, body));
        const Outcome out = run(client().get(address, false));
        QCOMPARE(out.rateLimited, throttles);
        QCOMPARE(out.error, throttles ? kTooMany : QStringLiteral("Server-Fehler (403). Bitte später erneut versuchen."));
        // An ordinary 403 leaves no trace in the scope: neither the count nor a block. Otherwise
        // one forbidden address would stop every other request to that service.
        QCOMPARE(client().throttleCount(address), throttles ? 1 : 0);
        QCOMPARE(client().blockedFor(address).has_value(), throttles);
        // The same body under status 200 is no quota answer. The text counts only together with
        // the status.
        QVERIFY(!JsonClient::isQuotaExceeded(200, body));
    }

    void timeOutCoversTheWholeExchange() {
        const QString path = QStringLiteral("/ogd_routing/XML_TRIP_REQUEST2");
        // The hold is used up by the first request. The standing answer below it waits for the
        // last get(), since the second request takes the slow response enqueued in between.
        server().enqueue(path, FakeResponse::hold());
        server().serve(path, FakeResponse::json(R"({"n":2})"));
        auto out = start(client().get(url(path), false, std::nullopt, 2s));
        QTRY_COMPARE(server().heldCount(), 1);
        // One millisecond short of the 2 s limit the call has to be waiting still, and the next
        // millisecond ends it.
        clock().advance(1999);
        QVERIFY(!out->done);
        clock().advance(1);
        QVERIFY(settle(out));
        QCOMPARE(out->error, QStringLiteral("Zeitüberschreitung – bitte später erneut versuchen."));
        // A timeout is no throttle and leaves the scope open.
        QCOMPARE(client().blockedFor(url(path)), std::nullopt);

        // A body that trickles in past the deadline times out as well.
        FakeResponse slow = FakeResponse::json(objectOfSize(4000));
        // 4000 bytes in pieces of 100 make 40 pieces, about 800 ms of real time at 20 ms each.
        // After the wait of 100 ms the body has begun but is far from complete when the virtual
        // deadline passes.
        slow.mode = FakeResponse::Mode::Slow;
        slow.chunkSize = 100;
        slow.chunkDelayMs = 20;
        server().enqueue(path, slow);
        out = start(client().get(url(path), false, std::nullopt, 2s));
        QTRY_VERIFY(server().requestCount(path) == 2);
        QTest::qWait(100);  // a few chunks arrive
        clock().advance(2000);
        QVERIFY(settle(out));
        QCOMPARE(out->error, QStringLiteral("Zeitüberschreitung – bitte später erneut versuchen."));

        // The timed-out exchanges are no longer shared: the next get goes out afresh.
        const Outcome next = run(client().get(url(path), false));
        QVERIFY(next.ok);
        // Two requests timed out and one succeeded. A count of 2 would mean that the last get()
        // had joined a dead exchange.
        QCOMPARE(server().requestCount(path), 3);
    }

    void staleFallbackCountsTheAgeWhenTheFailureArrives() {
        // 590 s old when asked, 605 s old when the request times out: too old to stand in.
        const QString path = QStringLiteral("/ogd_routing/XML_DM_REQUEST");
        server().enqueue(path, FakeResponse::json(R"({"n":1})"));
        QVERIFY(run(client().get(url(path))).ok);
        // Ten seconds inside the ten-minute limit at the time of asking. The 15 s timeout carries
        // the age past it, to 605,000 ms.
        clock().advance(590'000);
        server().enqueue(path, FakeResponse::hold());
        auto out = start(client().get(url(path)));
        QTRY_COMPARE(server().heldCount(), 1);
        clock().advance(15'000);
        QVERIFY(settle(out));
        QVERIFY(!out->ok);
        QCOMPARE(out->error, QStringLiteral("Zeitüberschreitung – bitte später erneut versuchen."));
    }

    // The client goes (the application quits) with exchanges on their way: one waiting for
    // its answer, one decoding a long body on a worker. Every caller fails, and no exchange is
    // left waiting for a reply or a worker that will never report (it would leak for good).
    void closingEndsEveryExchange() {
        // The counter is shared by all clients, so the test compares with its value at the start.
        const int running = JsonClient::liveExchanges();
        server().serve("/ogd_realtime/monitor", FakeResponse::hold());
        auto held = start(client().get(url("/ogd_realtime/monitor")));
        QTRY_COMPARE(server().heldCount(), 1);
        // Every worker is busy, so that the long body waits for one.
        QThreadPool* pool = QThreadPool::globalInstance();
        // Both objects are shared with the jobs in the pool, which may outlive this function if a
        // check fails and returns early. The semaphore starts empty, so each job blocks until the
        // release below.
        const auto gate = std::make_shared<QSemaphore>();
        const auto busy = std::make_shared<std::atomic<int>>(0);
        const int workers = pool->maxThreadCount();
        for (int i = 0; i < workers; ++i) pool->start([gate, busy] {
            busy->fetch_add(1);
            gate->acquire();
        });
        // Waits until the jobs have really started, one on each thread. Only then is a decode sure
        // to stay in the queue.
        QTRY_COMPARE(busy->load(), workers);
        const int decodes = JsonClient::workerDecodeCount();
        // Over the 32,768 bytes from which a body goes to a worker.
        server().serve("/ogd_routing/XML_TRIP_REQUEST2", FakeResponse::json(objectOfSize(40'000)));
        auto decoding = start(client().get(url("/ogd_routing/XML_TRIP_REQUEST2")));
        // The count rises although no worker is free, so it is taken when the body is handed over.
        // This is the sign that the exchange has its full answer and now waits for the pool.
        QTRY_COMPARE(JsonClient::workerDecodeCount(), decodes + 1);
        QCOMPARE(JsonClient::liveExchanges(), running + 2);

        // The workers are freed before the client goes, and no event loop runs on this thread in
        // between. The decode may therefore run or even finish while the client is being
        // destroyed. The release also gives the pool its threads back for later tests.
        gate->release(workers);
        m_client.reset();
        // Checked without settle(): the callers have to be finished by the time the destructor
        // returns, because an application that quits may run no further event loop.
        QVERIFY(held->done);
        QVERIFY(decoding->done);
        QCOMPARE(held->error, QStringLiteral("Keine Verbindung. Bist du online?"));
        QCOMPARE(decoding->error, QStringLiteral("Keine Verbindung. Bist du online?"));
        QCOMPARE(JsonClient::liveExchanges(), running);
    }

    // Callers of a shared exchange resume once the client has settled it: the first finds
    // nothing on its way and ends the client, and the client touches nothing of itself after
    // that (the sanitizers watch) while the other caller still gets the answer.
    void aResumedCallerMayEndTheClient() {
        const QString path = QStringLiteral("/ogd_realtime/monitor");
        server().enqueue(path, FakeResponse::json(R"({"n":1})"));
        // Starts at -1, so that a coroutine that never got past its wait is not mistaken for one
        // that saw 0 exchanges.
        auto inFlightSeen = std::make_shared<int>(-1);
        (void)endClient(&m_client, url(path), inFlightSeen);
        // Joins the exchange that endClient() has just started. No event loop has run yet, so the
        // client still exists at this point.
        auto other = start(client().get(url(path)));
        QVERIFY(settle(other));
        QVERIFY(!m_client);
        // The exchange was already off the client's books when its first caller resumed.
        QCOMPARE(*inFlightSeen, 0);
        QVERIFY(other->ok);
        QCOMPARE(other->json.value("n").toInt(), 1);
        QCOMPARE(server().requestCount(path), 1);
    }

    // A deadline that passes while the connection is being refused ends the exchange and
    // leaves the reply to be deleted: an aborted reply is failed once more when the refusal
    // comes in after the abort, which Qt reports as an internal problem.
    void aDeadlineNeverFailsAReplyTwice() {
        // Turns a Qt warning with this text into a test failure; otherwise it would only be
        // logged.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("must only be called once")));
        // Listening once yields a port number that was free a moment ago. After the close nothing
        // accepts connections there, so the system refuses them.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        for (int i = 0; i < 40; ++i) {
            // The changing query makes each round an address of its own, so no round can share an
            // exchange with another.
            const QUrl address(QStringLiteral("http://127.0.0.1:%1/ogd_realtime/monitor?n=%2").arg(port).arg(i));
            auto out = start(client().get(address, false, std::nullopt, 1ms));
            // Runs 0 to 4 turns of the event loop before the deadline, each amount in 8 of the 40
            // rounds, so that the deadline meets the connection at different stages of being
            // refused.
            for (int turns = 0; turns < i % 5; ++turns) QCoreApplication::processEvents();
            clock().advance(1);
            QVERIFY(settle(out));
            // The message is left open, because the refusal may win over the deadline in some
            // rounds.
            QVERIFY(!out->ok);
        }
    }

    // One answer is bounded while it streams: it is refused as soon as it shows that it is
    // over the bound (by its announced length, else at the byte that crosses it), so that
    // even an endless body ends; a body at the bound is taken.
    void answersOverTheBoundAreRefusedWhileTheyStream_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("ok");
        constexpr qint64 bound = 64 * 1024;
        QTest::newRow("at the bound") << "announced" << bound << true;
        QTest::newRow("a byte over") << "announced" << bound + 1 << false;
        QTest::newRow("at the bound, no length") << "unannounced" << bound << true;
        QTest::newRow("a byte over, no length") << "unannounced" << bound + 1 << false;
        // The size of 1 yields an empty body, so the announced length is all the client has to
        // judge by.
        QTest::newRow("a gigabyte announced, none sent") << "announced only" << qint64(1) << false;
        QTest::newRow("endless") << "endless" << qint64(0) << false;
    }
    void answersOverTheBoundAreRefusedWhileTheyStream() {
        QFETCH(QString, shape);
        QFETCH(qint64, size);
        QFETCH(bool, ok);
        // Its own client with a bound of 64 KiB for one answer and the usual limit for the cache.
        // It talks to the same server as the fixture's client.
        JsonClient bounded(64 * 1024, JsonClient::kCacheBytes);
        const QString path = QStringLiteral("/ogd_routing/XML_DM_REQUEST");
        // The rows with size 0 or 1 are no real lengths, and objectOfSize() needs at least 10.
        FakeResponse response = FakeResponse::json(size > 1 ? objectOfSize(size) : QByteArray());
        // Without an announced length the client has to count the bytes as they arrive.
        if (shape == "unannounced") response.sendLength = false;
        if (shape == "announced only") response.announcedLength = qint64(1) << 30;
        if (shape == "endless") {
            response.mode = FakeResponse::Mode::Endless;
            response.body = QByteArray(16 * 1024, 'x');
        }
        server().serve(path, response);

        const Outcome out = run(bounded.get(url(path)));
        // A call that hangs also has ok false, so done is what shows that an endless body was
        // really ended.
        QVERIFY(out.done);
        QCOMPARE(out.ok, ok);
        if (!ok) QCOMPARE(out.error, QStringLiteral("Unerwartete Antwort vom Server."));
        QCOMPARE(bounded.cacheSize(), ok ? 1 : 0);
        if (shape == "endless") QTRY_COMPARE(server().openStreams(), 0);  // the client hung up
    }

    // The real bound takes every real answer with room to spare and refuses a flood.
    void theBoundTakesLargeRealAnswersOnly() {
        const QString path = QStringLiteral("/ogd_routing/XML_TRIP_REQUEST2");
        // The query decides which of the two bodies is sent, as both share one path. The bound
        // therefore has to lie between 1 MiB, which is taken, and 5 MiB, which is refused.
        server().serve(path, FakeResponse::json(objectOfSize(1024 * 1024)), [](const FakeRequest& r) { return r.value("n") == "1"; });
        server().serve(path, FakeResponse::json(objectOfSize(5 * 1024 * 1024)), [](const FakeRequest& r) { return r.value("n") == "5"; });
        QVERIFY(run(client().get(url(path + "?n=1"))).ok);
        QCOMPARE(run(client().get(url(path + "?n=5"))).error, QStringLiteral("Unerwartete Antwort vom Server."));
        // Counts the body of the accepted answer alone, so the refused one left nothing in the
        // cache.
        QCOMPARE(client().cacheBytes(), 1024 * 1024);
    }

    // Beside the 300 answers, the cache holds at most so many bytes of bodies: the oldest
    // answers go first.
    void cacheIsBoundedByBytesAsWell() {
        // Room for three bodies of 3000 bytes, as a fourth would make 12,000. The limit of 300
        // answers plays no part here.
        JsonClient small(JsonClient::kMaxAnswerBytes, 10'000);
        server().serve("/ogd_realtime/monitor", FakeResponse::json(objectOfSize(3000)));
        auto address = [this](int i) { return url(QStringLiteral("/ogd_realtime/monitor?diva=%1").arg(i)); };
        for (int i = 1; i <= 3; ++i) QVERIFY(run(small.get(address(i))).ok);
        QCOMPARE(small.cacheBytes(), 9000);
        // Storing an address again has to take its old 3000 bytes off first. Counted twice, they
        // would reach 12,000 and push out another answer. The order by age is now 2, 3, 1.
        QVERIFY(run(small.get(address(1))).ok);  // stored again: the newest, counted once
        QCOMPARE(small.cacheBytes(), 9000);
        QVERIFY(run(small.get(address(4))).ok);
        QCOMPARE(small.cacheSize(), 3);
        QCOMPARE(small.cacheBytes(), 9000);
        // The fourth answer pushed out 2 and not 1, because 1 had been stored again. Dropping one
        // answer brings the sum back to 9000, so nothing more has to go.
        QVERIFY(!small.isCached(address(2), 1h));
        for (int i : {1, 3, 4}) QVERIFY(small.isCached(address(i), 1h));
    }

    // An answer that its reader refuses fails as an unexpected response and is not stored, so
    // that the last good answer still stands in where stale answers are allowed.
    void answersOfTheWrongShapeAreNeitherStoredNorDelivered() {
        // A reader checks the shape of an answer and reports a wrong one by throwing.
        const JsonClient::Read needsData = [](const QJsonObject& answer) {
            if (!answer.value("data").isObject()) throw wrongShape();
        };
        const QString path = QStringLiteral("/ogd_realtime/trafficInfoList");
        // The first request gets the good answer, and each later one gets valid JSON of the wrong
        // shape.
        server().enqueue(path, FakeResponse::json(R"({"data":{"n":1}})"));
        server().serve(path, FakeResponse::json(R"({"data":"x"})"));
        QVERIFY(run(client().get(url(path), true, std::nullopt, 15s, true, needsData)).ok);
        clock().advance(60'000);

        // The server is asked and its answer refused, so the result comes from the cache: the n of
        // 1 occurs only in the first answer.
        const Outcome stale = run(client().get(url(path), true, std::nullopt, 15s, true, needsData));
        QVERIFY(stale.ok);
        QCOMPARE(stale.json.value("data").toObject().value("n").toInt(), 1);
        const Outcome fresh = run(client().get(url(path), false, std::nullopt, 15s, true, needsData));
        QCOMPARE(fresh.error, QStringLiteral("Unerwartete Antwort vom Server."));
        QCOMPARE(server().requestCount(path), 3);
        // The one entry is still the good answer. The bad ones neither replaced it nor were added.
        QCOMPARE(client().cacheSize(), 1);
    }

    // Callers sharing an exchange each read its answer, which is kept only when all could; a
    // stored answer that a caller cannot read is dropped, and the server asked instead.
    void eachCallerReadsItsAnswerAndOnlyReadAnswersAreKept() {
        const QString path = QStringLiteral("/ogd_routing/XML_DM_REQUEST");
        const QUrl address = url(path + "?name_dm=60201234");
        int reads = 0;
        // Counts how often this reader is called. It refers to a local variable, so the calls that
        // use it have to end within this test, which waits for each.
        const JsonClient::Read accepts = [&reads](const QJsonObject&) { ++reads; };
        const JsonClient::Read refuses = [](const QJsonObject&) { throw wrongShape(); };
        server().serve(path, FakeResponse::json(R"({"n":1})"));

        FakeResponse slow = FakeResponse::json(R"({"n":1})");
        slow.delayMs = 50;
        server().enqueue(path, slow);
        auto a = start(client().get(address, false, std::nullopt, 15s, true, accepts));
        auto b = start(client().get(address, false, std::nullopt, 15s, true, refuses));
        QVERIFY(settle(a) && settle(b));
        QCOMPARE(server().requestCount(path), 1);
        QVERIFY(a->ok);
        QCOMPARE(reads, 1);
        QCOMPARE(b->error, QStringLiteral("Unerwartete Antwort vom Server."));
        // The first caller could read the answer and got it, but one refusal is enough to keep it
        // out of the cache.
        QCOMPARE(client().cacheSize(), 0);

        // An answer of up to 60 s would do, but the cache is empty, so this is the second request.
        // It has a single reader, which accepts, and is stored.
        QVERIFY(run(client().get(address, true, 60s, 15s, true, accepts)).ok);
        QCOMPARE(client().cacheSize(), 1);
        // Young, but unreadable for this caller: asked for again.
        const Outcome refused = run(client().get(address, true, 60s, 15s, true, refuses));
        QCOMPARE(refused.error, QStringLiteral("Unerwartete Antwort vom Server."));
        // The stored answer was refused and dropped, and the third request brought the same
        // content and was refused too. With the cache empty there was nothing to fall back on,
        // although stale data was allowed.
        QCOMPARE(server().requestCount(path), 3);
        QCOMPARE(client().cacheSize(), 0);
        // One call for the shared exchange and one for the stored answer. The refusing reader does
        // not count.
        QCOMPARE(reads, 2);
    }

    void asListReadsListsDefensively_data() {
        QTest::addColumn<QByteArray>("json");  // the value under "v"; empty: absent
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("absent") << QByteArray() << QString() << QList<int>{};
        QTest::newRow("null") << QByteArray("null") << QString() << QList<int>{};
        QTest::newRow("number") << QByteArray("5") << QString() << QList<int>{};
        // Entries that are no objects are skipped, and the order of the rest is kept.
        QTest::newRow("list keeps objects only") << QByteArray(R"([{"id":1},2,"x",[],{"id":3}])") << QString()
                                                 << QList<int>{1, 3};
        QTest::newRow("single object") << QByteArray(R"({"id":4})") << QString() << QList<int>{4};
        QTest::newRow("key holds a list") << QByteArray(R"({"departure":[{"id":5},{"id":6}]})") << "departure"
                                          << QList<int>{5, 6};
        QTest::newRow("key holds one object") << QByteArray(R"({"departure":{"id":7}})") << "departure"
                                              << QList<int>{7};
        QTest::newRow("key holds a number") << QByteArray(R"({"departure":3})") << "departure" << QList<int>{};
        // Without the key the object itself is taken as the single item, so a reply that leaves
        // out the wrapper is still read.
        QTest::newRow("key missing") << QByteArray(R"({"id":8})") << "departure" << QList<int>{8};
        QTest::newRow("key on a list") << QByteArray(R"([{"id":9}])") << "departure" << QList<int>{9};
        // Some answers wrap each item instead of the whole list.
        QTest::newRow("key on each item") << QByteArray(R"([{"trip":{"id":1}},{"trip":{"id":2}}])") << "trip"
                                          << QList<int>{1, 2};
        // Unwrapping is decided item by item: the second has no such key and is taken as it is,
        // while the bare number is dropped.
        QTest::newRow("key on some items") << QByteArray(R"([{"trip":{"id":1}},{"id":2},3])") << "trip"
                                           << QList<int>{1, 2};
        // A wrapped list is spread into the result and its bare number skipped. The second item
        // has the key but no object under it, so it adds nothing.
        QTest::newRow("item key holds a list") << QByteArray(R"([{"trip":[{"id":1},4,{"id":2}]},{"trip":5}])") << "trip"
                                               << QList<int>{1, 2};
        // The key is unwrapped at both levels: first around the list, then around the item that
        // has it.
        QTest::newRow("key on the list and its items") << QByteArray(R"({"trip":[{"trip":{"id":3}},{"id":4}]})")
                                                       << "trip" << QList<int>{3, 4};
        // With no key given, the wrapper itself is the item. It has no id of its own, and a
        // missing value reads as 0, hence the 0 here.
        QTest::newRow("items without a key keep theirs") << QByteArray(R"([{"trip":{"id":1}}])") << QString()
                                                         << QList<int>{0};
    }
    void asListReadsListsDefensively() {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(QList<int>, ids);
        // An empty text builds an object without "v", so value() yields an undefined value, which
        // differs from the JSON null of another row.
        const QJsonObject holder =
            QJsonDocument::fromJson(json.isEmpty() ? QByteArray("{}") : "{\"v\":" + json + "}").object();
        const QJsonValue value = holder.value("v");
        // A null string in the table stands for no key and selects the call with one argument.
        const QList<QJsonObject> list = key.isNull() ? asList(value) : asList(value, key);
        QList<int> got;
        for (const QJsonObject& o : list) got.append(o.value("id").toInt());
        QCOMPARE(got, ids);
    }
};

// Runs the tests with a QCoreApplication, which supplies the event loop that the sockets need and
// requires no display.
QTEST_GUILESS_MAIN(TestJsonClient)
#include "test_json_client.moc"
