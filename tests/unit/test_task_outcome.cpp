/*
 * Checks on virtual time that TaskTest::start turns a coroutine's result or its thrown rate-limit
 * exception into an outcome that can be read without awaiting it.
 */
#include <QtTest>

#include "task_outcome.h"
#include "virtual_clock.h"

namespace {
QCoro::Task<int> answerAfter(qint64 ms, int value) {
    co_await timeSource().sleep(ms);
    co_return value;
}
QCoro::Task<int> failAfter(qint64 ms) {
    co_await timeSource().sleep(ms);
    throw RateLimitException(QStringLiteral("busy"));
}
}  // namespace

class TestTaskOutcome : public QObject {
    Q_OBJECT
private slots:
    void capturesValuesAndFailures() {
        ScopedVirtualClock scope;
        auto good = TaskTest::start(answerAfter(100, 7));
        auto bad = TaskTest::start(failAfter(200));
        // At 150 ms the first task is over and the second still sleeps; the next 100 pass its 200
        // ms mark and let it throw.
        scope.clock.advance(150);
        QVERIFY(good->ok());
        QCOMPARE(*good->value, 7);
        QVERIFY(!bad->done);
        scope.clock.advance(100);
        QVERIFY(bad->done && bad->rateLimited);
        QCOMPARE(bad->error, QStringLiteral("busy"));
    }
};

QTEST_GUILESS_MAIN(TestTaskOutcome)
#include "test_task_outcome.moc"
