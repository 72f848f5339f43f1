#include <QSignalSpy>
#include <QtTest>

#include "services/clock.h"
#include "virtual_clock.h"

namespace {

QDateTime at(int h, int m, int s, int ms = 0) {
    return QDateTime(QDate(2026, 12, 15), QTime(h, m, s, ms));
}

// Times at which the clock ticked, as "hh:mm:ss.zzz".
struct TickLog {
    explicit TickLog(Clock& clock) {
        QObject::connect(&clock, &Clock::ticked, &clock,
                         [this, &clock] { times << clock.now().toString(QStringLiteral("HH:mm:ss.zzz")); });
    }
    QStringList times;
};

}  // namespace

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void ticksEvery15sFromCreation() {
        ScopedVirtualClock time(at(10, 0, 0));
        Clock clock;
        TickLog log(clock);
        QCOMPARE(clock.now(), at(10, 0, 0));
        time.clock.advance(45000);
        QCOMPARE(log.times, QStringList({"10:00:15.000", "10:00:30.000", "10:00:45.000"}));
    }

    // A wake tick comes on top of the periodic rhythm and does not shift it.
    void wakeTicksAtTheMomentWithoutShiftingRhythm() {
        ScopedVirtualClock time(at(10, 0, 0));
        Clock clock;
        TickLog log(clock);
        clock.wakeAt(at(10, 0, 4, 250));
        time.clock.advance(31000);
        QCOMPARE(log.times, QStringList({"10:00:04.250", "10:00:15.000", "10:00:30.000"}));
    }

    void wakeAtNowOrBeforeDoesNothing() {
        ScopedVirtualClock time(at(10, 0, 0));
        Clock clock;
        TickLog log(clock);
        const int armed = time.clock.activeTimers();
        clock.wakeAt(at(10, 0, 0));
        clock.wakeAt(at(9, 59, 0));
        clock.wakeAt(std::nullopt);
        clock.wakeAt(QDateTime());
        QCOMPARE(time.clock.activeTimers(), armed);
        time.clock.advance(14999);
        QVERIFY(log.times.isEmpty());
    }

    void wakeJustAheadArmsOneMillisecond() {
        ScopedVirtualClock time(at(10, 0, 0));
        Clock clock;
        TickLog log(clock);
        clock.wakeAt(at(10, 0, 0, 1));
        time.clock.advance(0);
        QVERIFY(log.times.isEmpty());
        time.clock.advance(1);
        QCOMPARE(log.times, QStringList({"10:00:00.001"}));
    }

    // Only the earliest pending wake is kept, whichever order the asks come in.
    void earliestWakeWins_data() {
        QTest::addColumn<QList<QDateTime>>("asks");
        QTest::newRow("later then earlier") << QList<QDateTime>{at(10, 0, 5), at(10, 0, 3)};
        QTest::newRow("earlier then later") << QList<QDateTime>{at(10, 0, 3), at(10, 0, 5)};
        QTest::newRow("same twice") << QList<QDateTime>{at(10, 0, 3), at(10, 0, 3)};
    }
    void earliestWakeWins() {
        QFETCH(QList<QDateTime>, asks);
        ScopedVirtualClock time(at(10, 0, 0));
        Clock clock;
        TickLog log(clock);
        const int armed = time.clock.activeTimers();
        for (const QDateTime& moment : asks) clock.wakeAt(moment);
        QCOMPARE(time.clock.activeTimers(), armed + 1);
        time.clock.advance(14000);
        QCOMPARE(log.times, QStringList({"10:00:03.000"}));
    }

    // After the wake fired, a later moment arms a new one.
    void wakeAfterFiredWakeArmsAgain() {
        ScopedVirtualClock time(at(10, 0, 0));
        Clock clock;
        TickLog log(clock);
        clock.wakeAt(at(10, 0, 2));
        time.clock.advance(2000);
        clock.wakeAt(at(10, 0, 6));
        time.clock.advance(5000);
        QCOMPARE(log.times, QStringList({"10:00:02.000", "10:00:06.000"}));
    }

    // A pending wake whose moment real time already passed is replaced by a later ask.
    void stalePendingWakeIsReplaced() {
        ScopedVirtualClock time(at(10, 0, 0));
        Clock clock;
        TickLog log(clock);
        clock.wakeAt(at(10, 0, 2));
        time.clock.setNow(at(10, 0, 3));  // time jumped; the timer has not fired yet
        clock.wakeAt(at(10, 0, 8));
        time.clock.advance(6000);
        QCOMPARE(log.times, QStringList({"10:00:08.000"}));
    }

    // A moment after the last tick but already past: one tick from the event loop, however
    // many times it is asked for before that tick runs.
    void passedMomentTicksOnceAndNeverSynchronously() {
        ScopedVirtualClock time(at(10, 0, 0));
        Clock clock;
        TickLog log(clock);
        time.clock.setNow(at(10, 0, 10));
        clock.wakeAt(at(10, 0, 4));
        clock.wakeAt(at(10, 0, 6));
        clock.wakeAt(at(10, 0, 9, 999));
        QVERIFY(log.times.isEmpty());
        time.clock.advance(0);
        QCOMPARE(log.times, QStringList({"10:00:10.000"}));
        // Now the last tick is 10:00:10, so those moments are no longer after it.
        clock.wakeAt(at(10, 0, 6));
        time.clock.advance(0);
        QCOMPARE(log.times.size(), 1);
    }

    void disposedClockIsSilent() {
        ScopedVirtualClock time(at(10, 0, 0));
        Clock clock;
        int calls = 0;
        connect(&clock, &Clock::ticked, this, [&calls] { ++calls; });
        clock.wakeAt(at(10, 0, 5));
        time.clock.setNow(at(10, 0, 1));
        clock.wakeAt(at(10, 0, 0, 500));  // a zero-delay tick pending as well
        const int before = time.clock.activeTimers();
        clock.dispose();
        QCOMPARE(time.clock.activeTimers(), before - 3);
        clock.wakeAt(at(10, 0, 7));
        time.clock.advance(60000);
        QCOMPARE(calls, 0);
        QVERIFY(clock.isDisposed());
        QCOMPARE(clock.now(), at(10, 0, 0));
    }

    void notBeforeTakesTheLatest_data() {
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QList<std::optional<QDateTime>>>("others");
        QTest::addColumn<QDateTime>("expected");
        using Opt = std::optional<QDateTime>;
        QTest::newRow("latest present value")
            << at(10, 0, 0) << QList<Opt>{std::nullopt, at(10, 2, 0), at(10, 1, 0)} << at(10, 2, 0);
        QTest::newRow("equal keeps first") << at(10, 5, 0) << QList<Opt>{at(10, 5, 0)} << at(10, 5, 0);
        QTest::newRow("empty list") << at(10, 5, 0) << QList<Opt>{} << at(10, 5, 0);
        QTest::newRow("all earlier") << at(10, 5, 0) << QList<Opt>{at(10, 4, 0), std::nullopt} << at(10, 5, 0);
        QTest::newRow("invalid counts as absent") << at(10, 5, 0) << QList<Opt>{QDateTime()} << at(10, 5, 0);
    }
    void notBeforeTakesTheLatest() {
        QFETCH(QDateTime, first);
        QFETCH(QList<std::optional<QDateTime>>, others);
        QFETCH(QDateTime, expected);
        QCOMPARE(notBefore(first, others), expected);
    }

    // Of equal instants the earlier-listed value is kept, whatever its time zone.
    void notBeforeKeepsEarlierListedOnTies() {
        const QDateTime local = at(10, 0, 0);
        const QDateTime utc = local.toUTC();
        QCOMPARE(notBefore(local, {utc}).timeSpec(), Qt::LocalTime);
        QCOMPARE(notBefore(at(9, 0, 0), {utc, local}).timeSpec(), Qt::UTC);
    }
};


QTEST_GUILESS_MAIN(TestClock)
#include "test_clock.moc"
