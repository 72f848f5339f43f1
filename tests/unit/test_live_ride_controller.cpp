// The registry of ride trackers: every screen gets its own tracker, each is disposed once,
// and the followed-ride part finds nothing to do on this build.
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "l10n/l10n.h"
#include "services/journey_tracker.h"
#include "services/live_ride_controller.h"
#include "services/settings_store.h"
#include "services/preference_store.h"
#include "virtual_clock.h"

namespace {

QDateTime at(int h, int m) { return QDateTime(QDate(2026, 12, 15), QTime(h, m)); }

// A ride screen's arguments; the run is handed over, so no network is involved.
JourneyTracker::Ride ride() {
    Journey run;
    run.line = QStringLiteral("5");
    run.kind = LineKind::tram;
    for (int i = 0; i < 3; ++i) {
        JourneyStop s;
        s.diva = 60200101 + i;
        s.name = QStringLiteral("Stop %1").arg(i);
        s.arrival = s.departure = at(8, 2 * i);
        run.stops << s;
    }
    run.current = 0;
    return {60200101, 60200103, QStringLiteral("5"), at(8, 0), QStringLiteral("Praterstern"), run, {}};
}

}  // namespace

class TestLiveRideController : public QObject {
    Q_OBJECT
    std::unique_ptr<ScopedVirtualClock> m_clock;

private slots:
    void init() {
        useLanguage(QStringLiteral("de"));
        m_clock = std::make_unique<ScopedVirtualClock>(at(7, 55));
    }
    void cleanup() { m_clock.reset(); }

    void twoScreensOnOneRideGetTwoTrackersEachDisposedOnce() {
        LiveRideController controller({}, nullptr, nullptr, nullptr);
        QSignalSpy changes(&controller, &LiveRideController::changed);
        const RideKey key = rideKeyOf(ride());
        const auto create = JourneyTracker::creator(ride(), nullptr, nullptr, nullptr);

        QPointer<JourneyTracker> a = controller.acquire(key, create);
        QPointer<JourneyTracker> b = controller.acquire(key, create);
        QVERIFY(a && b && a != b);
        QCOMPARE(a->ride().destinationDiva, std::optional<int>(60200103));
        QCOMPARE(a->destinationIndex(), 2);
        QCOMPARE(controller.holders(a), 1);
        QVERIFY(!controller.isFollowing(a) && !controller.isFollowing(b));
        QVERIFY(!controller.followedKey());
        QSignalSpy disposedA(a.data(), &JourneyTracker::disposed);
        QSignalSpy disposedB(b.data(), &JourneyTracker::disposed);

        controller.release(a);
        QVERIFY(a->isDisposed());
        QVERIFY(!b->isDisposed());
        controller.release(a);  // a second release of the same tracker does nothing
        QCOMPARE(disposedA.count(), 1);
        controller.release(b);
        QCOMPARE(disposedB.count(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!a && !b);  // deleted from the event loop
        controller.release(nullptr);

        controller.stop();  // nothing followed: no notification, nothing ended
        QCOMPARE(changes.count(), 0);
        QVERIFY(controller.bridge().calls().isEmpty());
    }

    void holdersAreCountedAndAnUncountedTrackerCountsAsOne() {
        LiveRideController controller({}, nullptr, nullptr, nullptr);
        const auto create = JourneyTracker::creator(ride(), nullptr, nullptr, nullptr);
        JourneyTracker* shared = create();
        const auto same = [shared] { return shared; };
        QCOMPARE(controller.acquire(rideKeyOf(ride()), same), shared);
        QCOMPARE(controller.acquire(rideKeyOf(ride()), same), shared);
        QCOMPARE(controller.holders(shared), 2);
        controller.release(shared);
        QVERIFY(!shared->isDisposed());
        controller.release(shared);
        QVERIFY(shared->isDisposed());

        JourneyTracker* stray = create();
        QCOMPARE(controller.holders(stray), 0);
        controller.release(stray);
        QVERIFY(stray->isDisposed());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void thePauseReachesEveryTrackerHandedOut() {
        LiveRideController controller({}, nullptr, nullptr, nullptr);
        const auto create = JourneyTracker::creator(ride(), nullptr, nullptr, nullptr);
        JourneyTracker* first = controller.acquire(rideKeyOf(ride()), create);
        controller.setPaused(true);
        JourneyTracker* later = controller.acquire(rideKeyOf(ride()), create);
        QVERIFY(first->isPaused() && later->isPaused());
        controller.setPaused(false);
        QVERIFY(!first->isPaused() && !later->isPaused());
        controller.release(first);
        controller.release(later);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void turningTheLiveSwitchOffWithNothingFollowedChangesNothing() {
        PreferenceStore prefs(QDir::temp().filePath("kolvane-live-ride-test.json"));
        SettingsStore settings(&prefs);
        LiveRideController controller({}, nullptr, &prefs, &settings);
        QSignalSpy changes(&controller, &LiveRideController::changed);
        settings.setLiveActivity(false);
        QCOMPARE(changes.count(), 0);
        QVERIFY(!prefs.contains(LiveRideController::kKey));
        QFile::remove(prefs.filePath());
    }
};

QTEST_GUILESS_MAIN(TestLiveRideController)
#include "test_live_ride_controller.moc"
