// The test harness itself: the fake operator server and the virtual clock must behave
// exactly as the service tests assume.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

#include "fake_server.h"
#include "virtual_clock.h"

namespace {

// A timeoutMs of 0 sets no transfer timeout, so the request may stay open for as long as the
// server holds it. The reply is a child of nam: one that a test doesn't delete goes away with the
// manager at the end of that test.
QNetworkReply* get(QNetworkAccessManager& nam, const QString& url, int timeoutMs = 0) {
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Accept", "application/json");
    if (timeoutMs > 0) request.setTransferTimeout(timeoutMs);
    return nam.get(request);
}

// Asks isFinished() before waiting, because a finished signal sent before the spy exists would be
// missed and the wait would run its full 5 s. True means only that the reply ended: failed and
// timed-out requests finish too, so callers check the status or error themselves.
bool finish(QNetworkReply* reply, int ms = 5000) {
    if (reply->isFinished()) return true;
    QSignalSpy done(reply, &QNetworkReply::finished);
    return done.wait(ms);
}

// A coroutine must not be a capturing lambda: the captures die with the lambda object.
QCoro::Task<> sleepThenSet(qint64 ms, bool& flag) {
    // flag refers to the caller's variable and is written only after the sleep, so that variable
    // has to outlive the task.
    co_await timeSource().sleep(ms);
    flag = true;
}

}  // namespace

// Each test builds its own server or virtual clock, so no request log, scripted answer or elapsed
// time carries over to the next.
class TestSupport : public QObject {
    Q_OBJECT
private slots:
    void servesFixtureAndLogsQueryInOrder() {
        FakeOperatorServer server;
        QVERIFY(server.listen());
        server.serve("/ogd_realtime/monitor", FakeResponse::json(R"({"data":{"monitors":[]}})"));
        QNetworkAccessManager nam;
        // diva is repeated to show that duplicates are kept in order. In x, %2B must decode to a
        // plus and %20 to a space, giving "a+b c".
        auto* reply = get(nam, server.baseUrl() +
                                   "/ogd_realtime/monitor?diva=60201234&diva=60200001&"
                                   "activateTrafficInfo=stoerungkurz&x=a%2Bb%20c");
        QVERIFY(finish(reply));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->readAll(), QByteArray(R"({"data":{"monitors":[]}})"));
        reply->deleteLater();

        QCOMPARE(server.requestCount("/ogd_realtime/monitor"), 1);
        const FakeRequest r = server.requests().constFirst();
        QCOMPARE(r.keys(), QStringList({"diva", "diva", "activateTrafficInfo", "x"}));
        QCOMPARE(r.values("diva"), QStringList({"60201234", "60200001"}));
        QCOMPARE(r.value("x"), QStringLiteral("a+b c"));
        // The header was sent as "Accept" but is looked up in lower case.
        QCOMPARE(r.headers.value("accept"), QByteArray("application/json"));
    }

    void queuedAnswersComeFirstThenServedOne() {
        FakeOperatorServer server;
        QVERIFY(server.listen());
        server.serve("/p", FakeResponse::json("{}"));
        // Enqueued after serve(), yet sent first and only once: the second request for /p gets the
        // standing 200 again.
        server.enqueue("/p", FakeResponse::text(429).retryAfter("120"));
        QNetworkAccessManager nam;
        auto* first = get(nam, server.baseUrl() + "/p");
        QVERIFY(finish(first));
        QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 429);
        QCOMPARE(first->rawHeader("Retry-After"), QByteArray("120"));
        auto* second = get(nam, server.baseUrl() + "/p");
        QVERIFY(finish(second));
        QCOMPARE(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        auto* unknown = get(nam, server.baseUrl() + "/other");
        QVERIFY(finish(unknown));
        QCOMPARE(unknown->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    }

    void holdsRequestUntilClientTimesOut() {
        FakeOperatorServer server;
        QVERIFY(server.listen());
        server.serve("/slow", FakeResponse::hold());
        QNetworkAccessManager nam;
        // The 300 ms timeout is far below the 5 s of finish(), so it is the client that ends the
        // held request. Qt reports this as OperationCanceledError, and the server has still
        // counted the request.
        auto* reply = get(nam, server.baseUrl() + "/slow", 300);
        QVERIFY(finish(reply));
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(server.requestCount("/slow"), 1);
    }

    void scriptsBrokenBodies_data() {
        // The mode travels as an int and is cast back in the test, so the enum needs no metatype
        // of its own.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("expectError");
        QTest::newRow("truncated") << int(FakeResponse::Mode::Truncate) << true;
        QTest::newRow("reset") << int(FakeResponse::Mode::Reset) << true;
        QTest::newRow("slow but whole") << int(FakeResponse::Mode::Slow) << false;
    }
    void scriptsBrokenBodies() {
        QFETCH(int, mode);
        QFETCH(bool, expectError);
        FakeOperatorServer server;
        QVERIFY(server.listen());
        FakeResponse response = FakeResponse::json(QByteArray(2000, 'x'));
        response.mode = FakeResponse::Mode(mode);
        // Set for every row, whatever its mode: 100 falls well short of the 2000-byte body, and
        // 500 divides it into four equal chunks.
        response.truncateAt = 100;
        response.chunkSize = 500;
        response.chunkDelayMs = 5;
        server.serve("/b", response);
        QNetworkAccessManager nam;
        auto* reply = get(nam, server.baseUrl() + "/b");
        QVERIFY(finish(reply));
        QCOMPARE(reply->error() != QNetworkReply::NoError, expectError);
        if (!expectError) QCOMPARE(reply->readAll().size(), 2000);
    }

    void virtualClockFiresTimersInOrder() {
        ScopedVirtualClock scope;
        VirtualClock& clock = scope.clock;
        const qint64 start = clock.nowMs();
        QObject owner;
        QStringList fired;
        Timer* once = timeSource().createTimer(&owner);
        once->setSingleShot(true);
        QObject::connect(once, &Timer::timeout, [&] {
            fired << QStringLiteral("once@%1").arg((clock.nowMs() - start) / 1000);
        });
        Timer* periodic = timeSource().createTimer(&owner);
        periodic->setSingleShot(false);
        QObject::connect(periodic, &Timer::timeout, [&] {
            fired << QStringLiteral("periodic@%1").arg((clock.nowMs() - start) / 1000);
        });
        once->start(10'000);
        periodic->start(60'000);
        // One jump of 130 s passes three due times: 10, 60 and 120. The callbacks read the clock
        // while it advances, so each must see its own due time, not 130. The periodic timer is
        // next due at 180 and is the one left active.
        clock.advance(130'000);
        QCOMPARE(fired, QStringList({"once@10", "periodic@60", "periodic@120"}));
        QCOMPARE(clock.nowMs() - start, 130'000);
        QVERIFY(!once->isActive());
        QVERIFY(periodic->isActive());
        QCOMPARE(clock.activeTimers(), 1);
    }

    void virtualClockTiesKeepArmingOrderAndRearmingRestarts() {
        ScopedVirtualClock scope;
        QObject owner;
        QStringList fired;
        Timer* a = timeSource().createTimer(&owner);
        Timer* b = timeSource().createTimer(&owner);
        QObject::connect(a, &Timer::timeout, [&] { fired << "a"; });
        QObject::connect(b, &Timer::timeout, [&] { fired << "b"; });
        // b is armed before a, though created after it; both are first due at 5 s.
        b->start(5000);
        a->start(5000);
        scope.clock.advance(4000);
        a->start(5000);  // restarts: now due at 9 s
        // Time goes from 4 s to 10 s: b fires at 5 and a at 9. Neither timer sets singleShot, so
        // the single "b" also shows that the default doesn't repeat; otherwise b would fire again
        // at 10.
        scope.clock.advance(6000);
        QCOMPARE(fired, QStringList({"b", "a"}));
    }

    void sleepAwaitsVirtualTime() {
        ScopedVirtualClock scope;
        bool done = false;
        // The coroutine runs up to its sleep within this call, so the 1500 ms count from here.
        // After 1499 it must still wait, and the last millisecond must resume it before advance()
        // returns.
        auto task = sleepThenSet(1500, done);
        scope.clock.advance(1499);
        QVERIFY(!done);
        scope.clock.advance(1);
        QVERIFY(done);
    }
};

// No GUI is needed, but the network tests do need the event loop of the core application this sets
// up.
QTEST_GUILESS_MAIN(TestSupport)
#include "test_support.moc"
