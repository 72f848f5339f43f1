// The registry of ride trackers: every screen gets its own tracker, each is disposed once,
// and the followed-ride part finds nothing to do on this build. The lock-screen payload and
// the followed-ride update are driven directly, as a platform that offers following would.
#include <QJsonArray>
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

// Builds two fixed tram rides and checks LiveRideController against them in three ways: acquire
// and release count who holds a tracker, rideState turns a tracker and a moment into a payload,
// and _attach followed by _sync sends such payloads to a bridge whose recorded calls are read
// back. Times come from at() and ms() on one fixed day, and a virtual clock supplies the present
// to the controller. Language and line styles are shared by the whole process, so a test sets them
// before it builds a payload. Released trackers are deleted through posted events, which the tests
// deliver by hand.
QDateTime at(int h, int m, int s = 0) { return QDateTime(QDate(2026, 12, 15), QTime(h, m, s)); }

// A ride screen's arguments; the run is handed over, so no network is involved.
JourneyTracker::Ride ride() {
    // Three stops at 08:00, 08:02 and 08:04 with ids 60200101 to 60200103; the ride goes from the
    // first to the last, so its destination index is 2.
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
    // The fields are filled by position: boarding id, exit id, line, planned departure, direction,
    // run, live departure. The empty last one means no live time is known.
    return {60200101, 60200103, QStringLiteral("5"), at(8, 0), QStringLiteral("Praterstern"), run, {}};
}

// Tram 5 towards Praterstern over five stops two minutes apart from 08:00, boarded at stop 1
// (platform 2), getting off at stop 4; seen live three minutes late at the boarding stop, so
// every stop is three minutes late: 08:03, 08:05, 08:07, 08:09, 08:11.
JourneyTracker::Ride lateRide(LineKind kind = LineKind::tram) {
    Journey run;
    run.line = QStringLiteral("5");
    run.kind = kind;
    run.towards = QStringLiteral("Praterstern");
    for (int i = 0; i < 5; ++i) {
        JourneyStop s;
        s.diva = 60200101 + i;
        s.name = QStringLiteral("Stop %1").arg(i);
        s.arrival = s.departure = at(8, 2 * i);
        if (i == 1) s.platform = QStringLiteral("2");
        run.stops << s;
    }
    run.current = 1;
    // Planned 08:02 against live 08:05 is where the three minutes come from; the stop times inside
    // the run stay as planned, and the tracker has to shift them.
    return {60200102, 60200105, QStringLiteral("5"), at(8, 2), QStringLiteral("Praterstern"), run, at(8, 5)};
}

// Epoch milliseconds of a local time, so the number depends on the machine's time zone. Expected
// values and clock settings both go through at(), which keeps them in step in any zone.
qint64 ms(int h, int m) { return at(h, m).toMSecsSinceEpoch(); }

// The order counts, because this list is compared element by element with the payload's keys. A
// key whose value is null must still be present.
const QStringList kPayloadKeys{
    "id",     "line",    "towards",   "color", "textColor", "board", "platform",   "scheduleOnly", "phase",
    "exit",   "departAt", "exitAt",   "countdownAt", "next", "stopsLeft", "delay", "then",  "title",
    "text",   "sub",     "alertAt",   "alertTitle", "alertBody", "progress", "updatedAt"};

}  // namespace

class TestLiveRideController : public QObject {
    Q_OBJECT
    std::unique_ptr<ScopedVirtualClock> m_clock;

private slots:
    void init() {
        useLanguage(QStringLiteral("de"));
        // Five minutes before the first departure of either ride, so a ride starts out as not yet
        // begun unless a test moves the clock.
        m_clock = std::make_unique<ScopedVirtualClock>(at(7, 55));
    }
    // Without this reset, the next init would construct its new clock before the assignment
    // destroyed the old one, and two scoped clocks would overlap.
    void cleanup() { m_clock.reset(); }

    void twoScreensOnOneRideGetTwoTrackersEachDisposedOnce() {
        LiveRideController controller({}, nullptr, nullptr, nullptr);
        QSignalSpy changes(&controller, &LiveRideController::changed);
        const RideKey key = rideKeyOf(ride());
        // The factory builds a new tracker on each call, so acquiring twice under an equal key
        // must give two different objects.
        const auto create = JourneyTracker::creator(ride(), nullptr, nullptr, nullptr);

        // QPointer turns null when its object is deleted, which lets the end of this test tell a
        // disposed tracker from a deleted one.
        QPointer<JourneyTracker> a = controller.acquire(key, create);
        QPointer<JourneyTracker> b = controller.acquire(key, create);
        QVERIFY(a && b && a != b);
        QCOMPARE(a->ride().destinationDiva, std::optional<int>(60200103));
        QCOMPARE(a->destinationIndex(), 2);
        QCOMPARE(controller.holders(a), 1);
        QVERIFY(!controller.isFollowing(a) && !controller.isFollowing(b));
        QVERIFY(!controller.followedKey());
        // The spies have to exist before the first release, since a signal emitted earlier would
        // go uncounted.
        QSignalSpy disposedA(a.data(), &JourneyTracker::disposed);
        QSignalSpy disposedB(b.data(), &JourneyTracker::disposed);

        controller.release(a);
        QVERIFY(a->isDisposed());
        QVERIFY(!b->isDisposed());
        // Deletion waits for the event loop, so the pointer still leads to a live, already
        // disposed object here.
        controller.release(a);  // a second release of the same tracker does nothing
        QCOMPARE(disposedA.count(), 1);
        controller.release(b);
        QCOMPARE(disposedB.count(), 1);
        // The test function does not return to an event loop before the next check, so the
        // deferred deletions are delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!a && !b);  // deleted from the event loop
        controller.release(nullptr);

        controller.stop();  // nothing followed: no notification, nothing ended
        // The spy has been listening since before the first acquire, so this also shows that
        // handing out and releasing unfollowed trackers notifies nobody.
        QCOMPARE(changes.count(), 0);
        QVERIFY(controller.bridge().calls().isEmpty());
    }

    void holdersAreCountedAndAnUncountedTrackerCountsAsOne() {
        LiveRideController controller({}, nullptr, nullptr, nullptr);
        const auto create = JourneyTracker::creator(ride(), nullptr, nullptr, nullptr);
        JourneyTracker* shared = create();
        // A factory that returns the same object each time is how one tracker comes to have two
        // holders.
        const auto same = [shared] { return shared; };
        QCOMPARE(controller.acquire(rideKeyOf(ride()), same), shared);
        QCOMPARE(controller.acquire(rideKeyOf(ride()), same), shared);
        QCOMPARE(controller.holders(shared), 2);
        // The count goes from 2 to 1 and the tracker lives on; the next release takes it to 0 and
        // disposes it.
        controller.release(shared);
        QVERIFY(!shared->isDisposed());
        controller.release(shared);
        QVERIFY(shared->isDisposed());

        // This tracker never went through acquire, so its count is 0. One release must still
        // dispose it, or a tracker created outside the registry would be left running.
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
        // Pausing between the two acquires shows that the controller remembers the state and
        // applies it to trackers made later, besides passing it on to those already out.
        controller.setPaused(true);
        JourneyTracker* later = controller.acquire(rideKeyOf(ride()), create);
        QVERIFY(first->isPaused() && later->isPaused());
        controller.setPaused(false);
        QVERIFY(!first->isPaused() && !later->isPaused());
        controller.release(first);
        controller.release(later);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each row lists what depends on the moment; the test function lays it over a base map of the
    // values that hold for the whole ride.
    void thePayloadHasItsKeysInOrderAndItsValuesPerPhase_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("alertEnabled");
        QTest::addColumn<QVariantMap>("expected");

        // An invalid QVariant, which the comparison reads as "present but null".
        const QVariant null;
        const QString then = QStringLiteral("U1 → Leopoldau");
        // Phase, times, counts and texts that differ between the moments of the ride.
        const auto approaching = [&](bool english) {
            // All times carry the delay: the countdown runs to departure at 08:02 + 3 = 08:05, and
            // the alert is due at stop 3, the last before the exit, at 08:06 + 3 = 08:09. Boarding
            // at index 1 and leaving at index 4 gives three stops.
            return QVariantMap{
                {"phase", "approaching"}, {"platform", english ? "Platform 2" : "Steig 2"},
                {"countdownAt", ms(8, 5)}, {"next", "Stop 1"}, {"stopsLeft", 3}, {"delay", 3},
                {"title", english ? "Departs 08:05 from Stop 1 · Platform 2" : "Abfahrt 08:05 ab Stop 1 · Steig 2"},
                {"text", english ? "Get off: Stop 4 at 08:11" : "Aussteigen: Stop 4 um 08:11"},
                {"alertAt", ms(8, 9)}, {"progress", 0}, {"updatedAt", ms(8, 0)}};
        };
        QTest::newRow("approaching, German") << "de" << at(8, 0) << true << approaching(false);
        QTest::newRow("approaching, English") << "en" << at(8, 0) << true << approaching(true);
        // With the alert disabled the alert time alone turns null; the alert's title and body are
        // still expected in the payload.
        QVariantMap noAlert = approaching(false);
        noAlert["alertAt"] = null;
        QTest::newRow("alert already given") << "de" << at(8, 0) << false << noAlert;

        // Once riding, the countdown aims at the exit (08:11) instead of the departure, and with
        // one stop left the text changes from a stop count to the call to get off.
        const auto riding = [&](bool english, int minute, const char* next, int left, int progress, QVariant alert) {
            const QString text = left > 1 ? (english ? QStringLiteral("Next stop %1 · %2 stops to go")
                                                     : QStringLiteral("Nächster Halt %1 · noch %2 Halte"))
                                                .arg(next)
                                                .arg(left)
                                          : (english ? QStringLiteral("Get off at the next stop!")
                                                     : QStringLiteral("Nächster Halt aussteigen!"));
            return QVariantMap{{"phase", "riding"}, {"countdownAt", ms(8, 11)}, {"next", next},
                               {"stopsLeft", left}, {"delay", 3},
                               {"title", english ? "Get off: Stop 4 · 08:11" : "Aussteigen: Stop 4 · 08:11"},
                               {"text", text}, {"alertAt", alert}, {"progress", progress},
                               {"updatedAt", ms(8, minute)}};
        };
        // 08:08 is halfway from stop 2 to stop 3; 180 of 360 s ridden.
        QTest::newRow("riding, two to go, German") << "de" << at(8, 8) << true << riding(false, 8, "Stop 3", 2, 50, ms(8, 9));
        QTest::newRow("riding, two to go, English") << "en" << at(8, 8) << true << riding(true, 8, "Stop 3", 2, 50, ms(8, 9));
        // 08:10: past stop 3; the alert time (08:09) lies behind.
        QTest::newRow("riding, last stretch, German") << "de" << at(8, 10) << true << riding(false, 10, "Stop 4", 1, 83, null);
        // The ride lasts from 08:05 to 08:11, 360 s; at 08:10 it has run 300 s, which is 83
        // percent in whole numbers.
        QTest::newRow("riding, last stretch, English") << "en" << at(8, 10) << true << riding(true, 10, "Stop 4", 1, 83, null);

        const auto arrived = [&](bool english) {
            return QVariantMap{{"phase", "arrived"}, {"countdownAt", ms(8, 11)}, {"next", "Stop 1"},
                               {"stopsLeft", 3}, {"delay", 3},
                               {"title", english ? "Arrived at Stop 4" : "Angekommen in Stop 4"},
                               {"text", then}, {"alertAt", null}, {"progress", 100},
                               {"updatedAt", ms(8, 11)}};
        };
        // The moment equals the delayed exit time exactly, 08:08 + 3, so arrival has to include
        // that instant and not begin after it.
        QTest::newRow("arrived, German") << "de" << at(8, 11) << true << arrived(false);
        QTest::newRow("arrived, English") << "en" << at(8, 11) << true << arrived(true);
    }

    void thePayloadHasItsKeysInOrderAndItsValuesPerPhase() {
        QFETCH(QString, language);
        QFETCH(QDateTime, now);
        QFETCH(bool, alertEnabled);
        QFETCH(QVariantMap, expected);
        // Must come before rideState, which builds its texts in the language set at the time of
        // the call.
        useLanguage(language);
        const bool english = language == QLatin1String("en");
        // Registered as hex text, the colours are expected in the payload as the integers 0xC00808
        // and 0xFFFFFF.
        Lines::registerStyles(QJsonObject{{"5", QJsonArray{"tram", "C00808", "FFFFFF"}}});
        JourneyTracker tracker(lateRide(), nullptr, nullptr, nullptr);
        QCOMPARE(tracker.destinationIndex(), 4);
        const RideKey key = rideKeyOf(tracker.ride());
        const QString then = QStringLiteral("U1 → Leopoldau");

        // The moment is passed in, so the row decides the phase although the virtual clock still
        // stands at 07:55.
        const std::optional<RidePayload> payload = LiveRideController::rideState(tracker, key, now, alertEnabled, then);
        QVERIFY(payload);
        QCOMPARE(payload->keys(), kPayloadKeys);
        // The id joins line, boarding stop and planned departure. It uses 08:02 and not the live
        // 08:05, so a changing delay does not make it a different ride.
        QVariantMap want{{"id", QStringLiteral("5|60200102|%1").arg(ms(8, 2))},
                         {"line", "5"},
                         {"towards", "Praterstern"},
                         {"color", 0xC00808},
                         {"textColor", 0xFFFFFF},
                         {"board", "Stop 1"},
                         {"platform", english ? "Platform 2" : "Steig 2"},
                         {"scheduleOnly", false},
                         {"exit", "Stop 4"},
                         {"departAt", ms(8, 5)},
                         {"exitAt", ms(8, 11)},
                         {"then", then},
                         {"sub", QStringLiteral("5 → Praterstern · +3 min · ") + then},
                         {"alertTitle", english ? "Next stop: Stop 4 – get off!" : "Nächster Halt: Stop 4 – aussteigen!"},
                         {"alertBody", QStringLiteral("5 → Praterstern · %1 08:11 · ").arg(english ? "arr." : "an") + then}};
        // Inserting a map overwrites keys that exist in both, so the row's values win over the
        // base.
        want.insert(expected);
        for (const QString& k : kPayloadKeys) {
            const QVariant got = payload->value(k);
            const QVariant exp = want.value(k);
            // Null is checked on its own because null and an empty string both become empty text,
            // and the comparison below could not tell them apart.
            if (exp.isNull()) {
                QVERIFY2(got.isNull(), qPrintable(k));
                continue;
            }
            QVERIFY2(!got.isNull(), qPrintable(k));
            // Numbers compare by value whatever their integer type; everything else as text.
            if (exp.typeId() == QMetaType::Bool) QCOMPARE(got.typeId(), int(QMetaType::Bool));
            // An int and a 64-bit integer of equal value pass here. As text a bool and the string
            // "true" would match too, which is why the type of a bool is checked first.
            QVERIFY2(got == exp || got.toString() == exp.toString(),
                     qPrintable(k + QStringLiteral(": ") + got.toString() + QStringLiteral(" != ") + exp.toString()));
        }
        // The style table outlives the tracker and would otherwise carry over into the following
        // tests.
        Lines::clearForTesting();
    }

    void aScheduleOnlyRunWithoutFollowUpShowsTrackAndHead() {
        useLanguage(QStringLiteral("de"));
        // The other line kind changes two results: the payload is marked schedule-only, and German
        // says "Gleis" where the tram has "Steig".
        JourneyTracker::Ride ride = lateRide(LineKind::sbahn);
        ride.initialReal = {};  // no live data: on time
        JourneyTracker tracker(ride, nullptr, nullptr, nullptr);
        const RideKey key = rideKeyOf(tracker.ride());

        std::optional<RidePayload> p = LiveRideController::rideState(tracker, key, at(8, 0), true, std::nullopt);
        QVERIFY(p);
        QCOMPARE(p->value("scheduleOnly"), QVariant(true));
        QCOMPARE(p->value("platform").toString(), QStringLiteral("Gleis 2"));
        QCOMPARE(p->value("title").toString(), QStringLiteral("Abfahrt 08:02 ab Stop 1 · Gleis 2"));
        QCOMPARE(p->value("delay").toInt(), 0);
        QCOMPARE(p->value("sub").toString(), QStringLiteral("5 → Praterstern"));  // no delay, no follow-up
        QCOMPARE(p->value("alertBody").toString(), QStringLiteral("5 → Praterstern · an 08:08"));
        QVERIFY(p->value("then").isNull());
        // value() also returns null for a missing key, so the check before this one cannot show
        // that the key is there.
        QVERIFY(p->contains("then"));
        // The same tracker serves both languages, so no text may be cached in it from the German
        // call.
        useLanguage(QStringLiteral("en"));
        QCOMPARE(LiveRideController::rideState(tracker, key, at(8, 0), true, {})->value("platform").toString(),
                 QStringLiteral("Platform 2"));

        // Arrived without a follow-up: the text is the head.
        p = LiveRideController::rideState(tracker, key, at(8, 8), true, std::nullopt);
        // With no delay the exit time is the planned 08:08, three minutes earlier than in the late
        // ride.
        QCOMPARE(p->value("text").toString(), QStringLiteral("5 → Praterstern"));

        // Without an exit stop there is nothing to show.
        tracker.setDestination(std::nullopt);
        QVERIFY(!LiveRideController::rideState(tracker, key, at(8, 0), true, std::nullopt));
    }

    void theFollowedRideIsMirroredToTheLockScreenUntilArrival() {
        useLanguage(QStringLiteral("en"));
        m_clock->clock.setNow(at(8, 0));
        const QString path = QDir::temp().filePath("kolvane-live-ride-follow.json");
        // A file left by an earlier run could hold a followed ride, so the store must start
        // without one.
        QFile::remove(path);
        PreferenceStore prefs(path);
        LiveRideController controller({}, nullptr, &prefs, nullptr);
        QSignalSpy changes(&controller, &LiveRideController::changed);
        const auto create = JourneyTracker::creator(lateRide(), nullptr, nullptr, nullptr);
        const RideKey key = rideKeyOf(lateRide());
        // Acquiring makes the test a holder, as a screen would be. That keeps the tracker alive
        // when following ends, until the release near the end.
        QPointer<JourneyTracker> tracker = controller.acquire(key, create);
        const QString then = QStringLiteral("U1 → Leopoldau");
        // Bound once as a reference, so the sizes checked below grow with each later bridge call.
        const auto& calls = controller.bridge().calls();

        // Attaching shows the ride at once, without waiting for a sync.
        controller._attach(tracker, key, then);
        QVERIFY(controller.isFollowing(tracker));
        QVERIFY(tracker->keepAlive());
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].method, QStringLiteral("show"));
        QCOMPARE(calls[0].keys, kPayloadKeys);
        QCOMPARE(calls[0].map().value("phase").toString(), QStringLiteral("approaching"));
        // The stored record is compared as text, so its key order and compact form are fixed. It
        // holds the planned departure and the stop ids, not the live times.
        QCOMPARE(prefs.getString(LiveRideController::kKey),
                 QStringLiteral(R"({"line":"5","towards":"Praterstern","board":60200102,"planned":%1,"dest":60200105,"then":"U1 → Leopoldau"})")
                     .arg(ms(8, 2)));

        // Only the moment moved on: nothing new to show.
        m_clock->clock.setNow(at(8, 0, 20));
        controller._sync();
        QCOMPARE(calls.size(), 1);

        // The ride has begun: shown again. Then the alert time passes.
        m_clock->clock.setNow(at(8, 8));
        // Departure was at 08:05, so at 08:08 the phase is riding, a change that has to reach the
        // display.
        controller._sync();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[1].map().value("alertAt").toLongLong(), ms(8, 9));
        m_clock->clock.setNow(at(8, 9, 30));
        controller._sync();
        QCOMPARE(calls.size(), 3);
        QVERIFY(calls[2].map().value("alertAt").isNull());

        // Arrival ends the display with the final payload and ends following; the screen still
        // holds its tracker.
        m_clock->clock.setNow(at(8, 11));
        controller._sync();
        QCOMPARE(calls.size(), 4);
        QCOMPARE(calls[3].method, QStringLiteral("end"));
        QCOMPARE(calls[3].map().value("phase").toString(), QStringLiteral("arrived"));
        QCOMPARE(calls[3].keys, kPayloadKeys);
        // One signal in total, counted across the attach, the updates and the end: refreshing the
        // display does not notify.
        QCOMPARE(changes.count(), 1);
        QVERIFY(!controller.isFollowing(tracker));
        QVERIFY(!controller.followedKey());
        QVERIFY(!prefs.contains(LiveRideController::kKey));
        QVERIFY(tracker && !tracker->isDisposed() && !tracker->keepAlive());
        controller.release(tracker);
        QVERIFY(tracker->isDisposed());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(path);
    }

    void clearingTheExitStopOfTheFollowedRideEndsTheDisplay() {
        LiveRideController controller({}, nullptr, nullptr, nullptr);
        QSignalSpy changes(&controller, &LiveRideController::changed);
        // Not held by any screen: ending following disposes it.
        QPointer<JourneyTracker> tracker = JourneyTracker::creator(lateRide(), nullptr, nullptr, nullptr)();
        // No follow-up connection is given; the first payload still goes out at once.
        controller._attach(tracker, rideKeyOf(lateRide()), std::nullopt);
        QCOMPARE(controller.bridge().calls().size(), 1);

        // No event loop turn lies between this call and the checks, so the controller must react
        // to the change directly.
        tracker->setDestination(std::nullopt);  // notifies: the update finds no exit stop
        const auto& calls = controller.bridge().calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[1].method, QStringLiteral("end"));
        // Unlike arrival, which ends with a last payload, this end carries none, because without
        // an exit stop no payload can be built.
        QVERIFY(calls[1].arguments.isNull());
        QCOMPARE(changes.count(), 1);
        QVERIFY(!controller.isFollowing(tracker));
        // With no holder left, the end of following is what disposes the tracker; in the arrival
        // test a holder prevents that.
        QVERIFY(tracker->isDisposed());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!tracker);
    }

    void turningTheLiveSwitchOffWithNothingFollowedChangesNothing() {
        PreferenceStore prefs(QDir::temp().filePath("kolvane-live-ride-test.json"));
        SettingsStore settings(&prefs);
        // The one test that passes a settings store, which lets the controller see the switch
        // change.
        LiveRideController controller({}, nullptr, &prefs, &settings);
        QSignalSpy changes(&controller, &LiveRideController::changed);
        settings.setLiveActivity(false);
        QCOMPARE(changes.count(), 0);
        QVERIFY(!prefs.contains(LiveRideController::kKey));
        QFile::remove(prefs.filePath());
    }
};

// Runs the private slots under a QCoreApplication without a GUI, which the posted events need. The
// moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLiveRideController)
#include "test_live_ride_controller.moc"
