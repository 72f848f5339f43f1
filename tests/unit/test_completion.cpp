#include <QtTest>
#include <memory>
#include <stdexcept>

#include <QCoroTask>

#include "utils/completion.h"

namespace {

// What one waiter saw, and when.
struct Seen {
    bool resumed = false;
    int value = 0;
    QString error;
    // The owner's state as the waiter found it on resuming.
    int ownerState = -1;
};

struct Owner {
    int state = 0;
    std::unique_ptr<Completion<int>> done = std::make_unique<Completion<int>>();
};

QCoro::Task<> waitFor(Completion<int>* completion, Seen* seen, const Owner* owner = nullptr) {
    try {
        seen->value = co_await *completion;
    } catch (const CompletionAbandoned&) {
        seen->error = QStringLiteral("abandoned");
    } catch (const std::runtime_error& e) {
        seen->error = QString::fromUtf8(e.what());
    }
    seen->resumed = true;
    if (owner) seen->ownerState = owner->state;
}

QCoro::Task<> waitForVoid(Completion<>* completion, Seen* seen) {
    try {
        co_await *completion;
    } catch (const CompletionAbandoned&) {
        seen->error = QStringLiteral("abandoned");
    }
    seen->resumed = true;
}

}  // namespace

class TestCompletion : public QObject {
    Q_OBJECT
private slots:
    // Both resume kinds with several waiters: `now` inside the call, in the order they came;
    // `nextTurn` only from the event loop. Either way after the owner's state was set.
    void resumesEveryWaiterAsItsOwnerNamed_data() {
        QTest::addColumn<bool>("nextTurn");
        QTest::newRow("now") << false;
        QTest::newRow("next turn") << true;
    }
    void resumesEveryWaiterAsItsOwnerNamed() {
        QFETCH(bool, nextTurn);
        Owner owner;
        Seen a, b, c;
        (void)waitFor(owner.done.get(), &a, &owner);
        (void)waitFor(owner.done.get(), &b, &owner);
        (void)waitFor(owner.done.get(), &c, &owner);
        QCOMPARE(owner.done->waiting(), 3);
        owner.state = 7;
        QVERIFY(owner.done->complete(42, nextTurn ? Resume::nextTurn : Resume::now));
        QCOMPARE(a.resumed, !nextTurn);
        QCOMPARE(c.resumed, !nextTurn);
        if (nextTurn) QTRY_VERIFY(c.resumed);
        for (const Seen* s : {&a, &b, &c}) {
            QCOMPARE(s->value, 42);
            QCOMPARE(s->ownerState, 7);
            QVERIFY(s->error.isEmpty());
        }
        QCOMPARE(owner.done->waiting(), 0);
    }

    // `byOwner`: done at once, so a new waiter goes on at once, but the waiters already there
    // resume only when the owner calls resume() (on a turn of its own), or as it goes.
    void byOwnerResumesWhenItsOwnerSays() {
        Owner owner;
        Seen waiting, late;
        (void)waitFor(owner.done.get(), &waiting, &owner);
        owner.state = 3;
        QVERIFY(owner.done->complete(4, Resume::byOwner));
        QVERIFY(owner.done->done());
        QCoreApplication::processEvents();
        QVERIFY(!waiting.resumed);
        (void)waitFor(owner.done.get(), &late);
        QVERIFY(late.resumed);
        QCOMPARE(late.value, 4);
        owner.done->resume();
        QVERIFY(waiting.resumed);
        QCOMPARE(waiting.value, 4);
        QCOMPARE(waiting.ownerState, 3);

        Seen atTheEnd;
        {
            Completion<int> done;
            (void)waitFor(&done, &atTheEnd);
            done.complete(6, Resume::byOwner);
            QVERIFY(!atTheEnd.resumed);
        }
        QVERIFY(atTheEnd.resumed);
        QCOMPARE(atTheEnd.value, 6);
    }

    // Once done, a new waiter goes on at once with the same result, and later completions
    // change nothing.
    void completesOnce() {
        Completion<int> done;
        QVERIFY(done.complete(1, Resume::now));
        QVERIFY(!done.complete(2, Resume::now));
        QVERIFY(!done.fail(std::make_exception_ptr(std::runtime_error("late")), Resume::now));
        Seen late;
        (void)waitFor(&done, &late);
        QVERIFY(late.resumed);
        QCOMPARE(late.value, 1);
    }

    void failureReachesEveryWaiter() {
        Completion<int> done;
        Seen a, b;
        (void)waitFor(&done, &a);
        (void)waitFor(&done, &b);
        QVERIFY(done.fail(std::make_exception_ptr(std::runtime_error("refused")), Resume::now));
        QCOMPARE(a.error, QStringLiteral("refused"));
        QCOMPARE(b.error, QStringLiteral("refused"));
        QVERIFY(done.failed());
    }

    // An owner that goes ends its waiters at once with an error, its own or the default;
    // a void completion as well.
    void ownerGoingEndsItsWaiters() {
        Seen a, b, v;
        {
            Completion<int> plain;
            (void)waitFor(&plain, &a);
            auto named = std::make_unique<Completion<int>>(
                [] { return std::make_exception_ptr(std::runtime_error("closed")); });
            (void)waitFor(named.get(), &b);
            named.reset();
            QVERIFY(b.resumed);
            QCOMPARE(b.error, QStringLiteral("closed"));
            QVERIFY(!a.resumed);
            Completion<> unit;
            (void)waitForVoid(&unit, &v);
        }
        QVERIFY(a.resumed);
        QCOMPARE(a.error, QStringLiteral("abandoned"));
        QVERIFY(v.resumed);
        QCOMPARE(v.error, QStringLiteral("abandoned"));
    }

    // Completed for the next turn and gone before it: the waiters get the result now, and the
    // queued turn finds nothing.
    void ownerGoingBeforeTheNextTurnHandsOverTheResult() {
        Seen a;
        {
            Completion<int> done;
            (void)waitFor(&done, &a);
            done.complete(5, Resume::nextTurn);
            QVERIFY(!a.resumed);
        }
        QVERIFY(a.resumed);
        QCOMPARE(a.value, 5);
        QVERIFY(a.error.isEmpty());
        QCoreApplication::processEvents();
    }

    // The first waiter ends the owner from inside its resumption: the others still get the
    // result, and nothing touches the freed completion (the sanitizers watch).
    void waiterEndingItsOwnerInsideItsResumption_data() {
        QTest::addColumn<bool>("nextTurn");
        QTest::newRow("now") << false;
        QTest::newRow("next turn") << true;
    }
    void waiterEndingItsOwnerInsideItsResumption() {
        QFETCH(bool, nextTurn);
        auto owner = std::make_unique<Owner>();
        Seen first, second, third;
        auto ender = [](std::unique_ptr<Owner>* holder, Seen* seen) -> QCoro::Task<> {
            seen->value = co_await *(*holder)->done;
            seen->resumed = true;
            holder->reset();
        };
        (void)ender(&owner, &first);
        (void)waitFor(owner->done.get(), &second);
        (void)waitFor(owner->done.get(), &third);
        owner->done->complete(9, nextTurn ? Resume::nextTurn : Resume::now);
        if (nextTurn) QTRY_VERIFY(third.resumed);
        QVERIFY(!owner);
        for (const Seen* s : {&first, &second, &third}) {
            QVERIFY(s->resumed);
            QCOMPARE(s->value, 9);
        }
    }
};

QTEST_GUILESS_MAIN(TestCompletion)
#include "test_completion.moc"
