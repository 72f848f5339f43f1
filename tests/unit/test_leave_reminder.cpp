// Leave reminders: planning, the persisted text, the notifications with their texts in both
// languages, and the live delay check against boards of the fake operator server.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "api/http.h"
#include "api/realtime_api.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "monitor_answers.h"
#include "services/leave_reminder_store.h"
#include "services/preference_store.h"
#include "task_outcome.h"
#include "virtual_clock.h"

using namespace std::chrono_literals;

namespace {

const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
const QDate kDay(2026, 12, 15);
constexpr int kBoard = 60200101;

// Local time on the test day. The epoch numbers in the persisted text need a zone one hour ahead
// of UTC on that day: 08:30 is 1797319800000, which is 07:30 UTC.
QDateTime at(int h, int m, int s = 0) { return QDateTime(kDay, QTime(h, m, s)); }

TripStop tripStop(const QString& name, std::optional<int> diva, const QDateTime& planned, const QString& platform = {}) {
    TripStop s;
    s.name = name;
    s.diva = diva;
    s.planned = planned;
    s.platform = platform;
    return s;
}

// A five-minute walk from "Home" to Karlsplatz, then line 2 (or `kind`) from `board` to
// Schottenring, 15 minutes.
Trip walkThenRide(const QDateTime& board, LineKind kind = LineKind::tram, const QString& line = QStringLiteral("2")) {
    // The walk starts 300 s before boarding, so the leave time of this trip is `board` minus five
    // minutes: boarding at 08:30 means leaving at 08:25 and arriving at 08:45. The tests below
    // count on it.
    TripLeg walk;
    walk.kind = LineKind::walk;
    walk.origin = tripStop("Home", std::nullopt, board.addSecs(-300));
    walk.destination = tripStop("Karlsplatz", kBoard, board);
    walk.minutes = 5;
    TripLeg ride;
    ride.kind = kind;
    ride.line = line;
    ride.towards = QStringLiteral("Dornbach");
    ride.origin = tripStop("Karlsplatz", kBoard, board, QStringLiteral("2"));
    ride.destination = tripStop("Schottenring", 60200103, board.addSecs(900));
    return Trip{{walk, ride}, 0};
}

Trip onFoot(const QDateTime& start) {
    TripLeg walk;
    walk.kind = LineKind::walk;
    walk.origin = tripStop("Home", std::nullopt, start);
    walk.destination = tripStop("Work", std::nullopt, start.addSecs(1200));
    walk.minutes = 20;
    return Trip{{walk}, 0};
}

// Board of the boarding stop: line 2 with departures (planned, real).
QByteArray board(const QList<std::pair<QDateTime, QDateTime>>& departures, const QString& line = QStringLiteral("2")) {
    // The line is filed under kBoard, the stop the trip boards at, so the delay check can find it.
    // Passing another `line` gives a board of the right stop without the ride.
    MonitorLine entry{line, QStringLiteral("Dornbach"), QStringLiteral("H"), QStringLiteral("ptTram"), {}};
    for (const auto& [planned, real] : departures) entry.departures.append({std::nullopt, planned, real, std::nullopt});
    return monitorAnswer({{QString::number(kBoard), {entry}}});
}

// Writes a call as "cancel leave-pre", or a schedule with its time and texts as "schedule
// leave-now 08:25:00 | title | body | url". The time arrives in epoch milliseconds and is shown as
// local time.
QStringList callLines(const PlatformCallLog& calls) {
    QStringList out;
    for (const PlatformCall& c : calls) {
        const QVariantMap a = c.map();
        QString line = c.method + u' ' + a.value("id").toString();
        if (c.method == u"schedule")
            line += u' ' + QDateTime::fromMSecsSinceEpoch(a.value("at").toLongLong()).toString("HH:mm:ss") + " | " +
                    a.value("title").toString() + " | " + a.value("body").toString() + " | " + a.value("url").toString();
        out << line;
    }
    return out;
}

}  // namespace

class TestLeaveReminder : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualClock> m_clock;
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<RealtimeApi> m_realtime;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;

    VirtualClock& clock() { return m_clock->clock; }
    // A new store over the same preferences, so what a test puts into m_prefs first is what the
    // store finds when it is built.
    std::unique_ptr<LeaveReminderStore> store() {
        return std::make_unique<LeaveReminderStore>(m_prefs.get(), m_realtime.get());
    }
    // Moves time without the periodic check and runs one check to its end.
    void checkAt(LeaveReminderStore& s, const QDateTime& t) {
        clock().setNow(t);
        QVERIFY(TaskTest::run(s.checkDelay()).ok());
    }

private slots:
    void init() {
        // The language is process-wide and some tests switch it to English, so each test starts
        // from German again.
        useLanguage(QStringLiteral("de"));
        // The clock is set up before the server, the client and the preferences and is the last to
        // go in cleanup(), so a test runs in virtual time from 08:00 to its end.
        m_clock = std::make_unique<ScopedVirtualClock>(at(8, 0));
        m_server = std::make_unique<FakeOperatorServer>();
        QVERIFY(m_server->listen());
        m_client = std::make_unique<JsonClient>();
        m_realtime = std::make_unique<RealtimeApi>(m_client.get(), m_server->baseUrl());
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.json"));
    }
    // Objects go before what they point to: the realtime API before the client it uses, the
    // preferences before the directory of their file. Stores are locals of the tests and are gone
    // by now.
    void cleanup() {
        m_realtime.reset();
        m_client.reset();
        m_server.reset();
        m_prefs.reset();
        m_dir.reset();
        m_clock.reset();
    }

    // With 90 minutes or more left the pre-alert comes 30 minutes ahead, from 40 it is 15, from 15
    // it is 5, and below that there is none. At 60 s or less there is no reminder at all. The rows
    // stand on both sides of each step.
    void thePreAlertLeadFollowsTheTimeLeft_data() {
        QTest::addColumn<int>("leaveInSeconds");
        QTest::addColumn<bool>("planned");
        QTest::addColumn<int>("leadMinutes");  // 0: no pre-alert
        QTest::newRow("100 min: 30") << 6000 << true << 30;
        QTest::newRow("90 min: 30") << 5400 << true << 30;
        QTest::newRow("89 min: 15") << 5340 << true << 15;
        QTest::newRow("40 min: 15") << 2400 << true << 15;
        QTest::newRow("39 min: 5") << 2340 << true << 5;
        QTest::newRow("15 min: 5") << 900 << true << 5;
        QTest::newRow("14 min: none") << 840 << true << 0;
        QTest::newRow("61 s: leave alert only") << 61 << true << 0;
        QTest::newRow("60 s: too soon") << 60 << false << 0;
        QTest::newRow("45 s: too soon") << 45 << false << 0;
    }
    void thePreAlertLeadFollowsTheTimeLeft() {
        QFETCH(int, leaveInSeconds);
        QFETCH(bool, planned);
        QFETCH(int, leadMinutes);
        const QDateTime now = at(8, 0);
        // Adds the 300 s walk to get the boarding time: 6000 s left means boarding at 09:45,
        // leaving at 09:40 and a pre-alert at 09:10.
        const auto r = LeaveReminderStore::plan(walkThenRide(now.addSecs(leaveInSeconds + 300)), now);
        QCOMPARE(bool(r), planned);
        if (!r) return;
        QCOMPARE(r->leave, now.addSecs(leaveInSeconds));
        QCOMPARE(r->pre, leadMinutes ? r->leave.addSecs(-60 * leadMinutes) : QDateTime());
    }

    void thePersistedFormIsSeventeenKeysInOrder() {
        auto r = LeaveReminderStore::plan(walkThenRide(at(8, 30)), at(8, 0), QStringLiteral("then 3 min on foot"));
        QVERIFY(r);
        // Leaving at 08:25 is 25 minutes off, so the lead is five minutes and `pre` is 08:20. The
        // `trip` text joins line, planned departure in milliseconds and destination, so it differs
        // for another line or time.
        const QByteArray expected =
            R"({"leave":1797319500000,"pre":1797319200000,"from":"Home","to":"Schottenring","arr":1797320700000,)"
            R"("line":"2","kind":"tram","towards":"Dornbach","board":"Karlsplatz","diva":60200101,)"
            R"("planned":1797319800000,"time":1797319800000,"platform":"2","dest":60200103,)"
            R"("then":"then 3 min on foot","shift":0,"trip":"2@1797319800000>Schottenring"})";
        // Compared as bytes, so the order of the keys counts too; a QJsonObject written out would
        // sort them by name.
        QCOMPARE(r->toJson(), expected);
        QCOMPARE(LeaveReminder::fromJson(QJsonDocument::fromJson(expected).object()), r);

        // Whole seconds are stored: 150.999 s is written as 150 and read back as 150 s.
        const LeaveReminder shifted = r->shiftedTo(150'999ms);
        QVERIFY(shifted.toJson().contains(R"("shift":150,)"));
        QCOMPARE(LeaveReminder::fromJson(QJsonDocument::fromJson(shifted.toJson()).object())->shift, 150s);

        // Without a ride the ride's keys are still written, as null, while `trip` is an empty
        // text. Leaving is at 08:30, the start of the walk.
        const auto walk = LeaveReminderStore::plan(onFoot(at(8, 30)), at(8, 0));
        QCOMPARE(walk->toJson(),
                 QByteArray(R"({"leave":1797319800000,"pre":1797319500000,"from":"Home","to":"Work","arr":1797321000000,)"
                            R"("line":null,"kind":null,"towards":null,"board":null,"diva":null,"planned":null,)"
                            R"("time":null,"platform":null,"dest":null,"then":null,"shift":0,"trip":""})"));
    }

    // Found by fuzzing: a huge "shift" overflowed the conversion to milliseconds.
    void aShiftBeyondAnyRangeIsReadAsNoShift() {
        // The text also has no pre, line or trip and is still read; an unusable shift costs just
        // the shift, not the reminder.
        const QByteArray stored =
            R"({"leave":1765782000000,"from":"Karlsplatz","to":"Praterstern","arr":1765783500000,)"
            R"("shift":4444444444444444444444444420})";
        const auto r = LeaveReminder::fromJson(QJsonDocument::fromJson(stored).object());
        QVERIFY(r);
        QCOMPARE(r->shift, 0ms);
        QCOMPARE(r->from, QStringLiteral("Karlsplatz"));
    }

    void anUnreadableStoredReminderIsRemoved_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("kept");
        // The rows that spoil one field start from this readable text. The number replaced for
        // "leave as text" is 08:25 on kDay; with another day or trip the replacement would find
        // nothing and the reminder would stay readable.
        const QString good = QString::fromUtf8(
            LeaveReminderStore::plan(walkThenRide(at(8, 30)), at(8, 0))->toJson());
        QTest::newRow("a readable reminder stays") << QVariant(good) << true;
        QTest::newRow("{}") << QVariant("{}") << false;
        QTest::newRow("not JSON") << QVariant("leave at eight") << false;
        QTest::newRow("not an object") << QVariant("[1,2]") << false;
        QTest::newRow("leave as text") << QVariant(QString(good).replace("\"leave\":1797319500000", "\"leave\":\"08:25\""))
                                       << false;
        QTest::newRow("arr missing") << QVariant(QString(good).replace("\"arr\"", "\"arrival\"")) << false;
        QTest::newRow("from not a text") << QVariant(QString(good).replace("\"from\":\"Home\"", "\"from\":7")) << false;
        QTest::newRow("line not a text") << QVariant(QString(good).replace("\"line\":\"2\"", "\"line\":2")) << false;
        QTest::newRow("a stored flag instead of a text") << QVariant(true) << false;
    }
    void anUnreadableStoredReminderIsRemoved() {
        QFETCH(QVariant, stored);
        QFETCH(bool, kept);
        // A flag is stored under the same key with its own type, so the store meets a value that
        // is there but is no text.
        if (stored.typeId() == QMetaType::Bool) m_prefs->setBool(LeaveReminderStore::kKey, stored.toBool());
        else m_prefs->setString(LeaveReminderStore::kKey, stored.toString());
        auto s = store();
        QCOMPARE(m_prefs->contains(LeaveReminderStore::kKey), kept);
        QCOMPARE(bool(s->current()), kept);
        // Reopened from the file too.
        PreferenceStore reread(m_prefs->filePath());
        // Loading from disk shows that the removal was written, not just made in memory.
        QVERIFY(reread.load());
        QCOMPARE(reread.contains(LeaveReminderStore::kKey), kept);
    }

    void firstRideInWords_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<LineKind>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("de tram") << "de" << LineKind::tram << "2 um 08:30 ab Karlsplatz, Steig 2";
        QTest::newRow("de S-Bahn") << "de" << LineKind::sbahn << "2 um 08:30 ab Karlsplatz, Gleis 2";
        QTest::newRow("de train") << "de" << LineKind::train << "2 um 08:30 ab Karlsplatz, Gleis 2";
        QTest::newRow("en tram") << "en" << LineKind::tram << "2 at 08:30 from Karlsplatz, Platform 2";
        QTest::newRow("en train") << "en" << LineKind::train << "2 at 08:30 from Karlsplatz, Platform 2";
        QTest::newRow("de on foot") << "de" << LineKind::walk << "zu Fuß";
        QTest::newRow("en on foot") << "en" << LineKind::walk << "on foot";
    }
    void firstRideInWords() {
        QFETCH(QString, language);
        QFETCH(LineKind, kind);
        QFETCH(QString, expected);
        useLanguage(language);
        const Trip trip = kind == LineKind::walk ? onFoot(at(8, 30)) : walkThenRide(at(8, 30), kind);
        QCOMPARE(LeaveReminderStore::plan(trip, at(8, 0))->firstRide(), expected);
    }

    void remindSchedulesBothAlertsWithLocalisedTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("calls");
        const QString url = QStringLiteral(" | kolvane://leave?homeWidget");
        // Both old alerts are cancelled before the new ones are scheduled, and the order of the
        // calls is compared too. At 08:00 there are 25 minutes left, so the pre-alert is set five
        // minutes before 08:25.
        QTest::newRow("de") << "de"
                            << QStringList{"cancel leave-pre", "cancel leave-now",
                                           "schedule leave-pre 08:20:00 | In 5 min losgehen | Spätestens um 08:25 ab "
                                           "Home · 2 um 08:30 ab Karlsplatz, Steig 2 → Schottenring, an 08:45" + url,
                                           "schedule leave-now 08:25:00 | Jetzt losgehen! | 2 um 08:30 ab Karlsplatz, "
                                           "Steig 2 → Schottenring, an 08:45" + url};
        QTest::newRow("en") << "en"
                            << QStringList{"cancel leave-pre", "cancel leave-now",
                                           "schedule leave-pre 08:20:00 | Leave in 5 min | Leave by 08:25 from Home · "
                                           "2 at 08:30 from Karlsplatz, Platform 2 → Schottenring, arriving 08:45" + url,
                                           "schedule leave-now 08:25:00 | Leave now! | 2 at 08:30 from Karlsplatz, "
                                           "Platform 2 → Schottenring, arriving 08:45" + url};
    }
    void remindSchedulesBothAlertsWithLocalisedTexts() {
        QFETCH(QString, language);
        QFETCH(QStringList, calls);
        useLanguage(language);
        auto s = store();
        QSignalSpy changes(s.get(), &LeaveReminderStore::changed);
        const Trip trip = walkThenRide(at(8, 30));
        const auto done = TaskTest::run(s->remind(trip));
        QVERIFY(done.ok() && done.value->has_value());
        QCOMPARE(callLines(s->notifications()->calls()), calls);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(m_prefs->getString(LeaveReminderStore::kKey)->toUtf8(), s->current()->toJson());
        QVERIFY(s->isFor(trip));
        QVERIFY(!s->isFor(walkThenRide(at(8, 40))));

        // Too soon: nothing is stored or scheduled.
        s->notifications()->clearCalls();
        // Boarding at 08:06 means leaving at 08:01, exactly 60 s from now, which is too soon. The
        // task still succeeds, with an empty value, and the earlier reminder stays in place.
        const auto tooSoon = TaskTest::run(s->remind(walkThenRide(at(8, 6))));
        QVERIFY(tooSoon.ok() && !tooSoon.value->has_value());
        QVERIFY(s->notifications()->calls().isEmpty());
        QVERIFY(s->isFor(trip));
    }

    void aDriftOfAMinuteOrMoreMovesTheWholeReminder() {
        auto s = store();
        QVERIFY(TaskTest::run(s->remind(walkThenRide(at(8, 30)))).ok());
        s->notifications()->clearCalls();

        // The departure is 150 s late, so leave, pre, arr and time all move by 150 s; `planned`
        // stays, since the ride is matched on the board by its planned time.
        m_server->serve(kMonitor, FakeResponse::json(board({{at(8, 30), at(8, 32, 30)}})));
        checkAt(*s, at(8, 1));
        const LeaveReminder moved = *s->current();
        QCOMPARE(moved.shift, 150s);
        QCOMPARE(moved.leave, at(8, 27, 30));
        QCOMPARE(moved.pre, at(8, 22, 30));
        QCOMPARE(moved.arr, at(8, 47, 30));
        QCOMPARE(moved.time, at(8, 32, 30));
        QCOMPARE(moved.planned, at(8, 30));
        const QStringList calls = callLines(s->notifications()->calls());
        QCOMPARE(calls.size(), 4);
        // Two cancels come first, so 2 and 3 are the scheduled alerts. Minutes are cut, not
        // rounded: 150 s reads as +2 min and 08:27:30 as 08:27.
        QVERIFY(calls[2].contains("Spätestens um 08:27 ab Home (+2 min Verspätung) · 2 um 08:32 ab Karlsplatz"));
        QVERIFY(calls[3].contains("| 2 um 08:32 ab Karlsplatz, Steig 2 (+2 min Verspätung) → Schottenring, an 08:47 |"));
        QVERIFY(m_prefs->getString(LeaveReminderStore::kKey)->contains(R"("shift":150,)"));

        // A further drift of 40 s changes nothing; one of 60 s does.
        s->notifications()->clearCalls();
        // The drift is measured against the shift already applied: 190 s late is 40 s more than
        // 150 and stays below the minute. At 08:33:30 it is 210 s, exactly 60 s more, and the
        // reminder moves.
        m_server->serve(kMonitor, FakeResponse::json(board({{at(8, 30), at(8, 33, 10)}})));
        checkAt(*s, at(8, 2));
        QCOMPARE(s->current()->shift, 150s);
        QVERIFY(s->notifications()->calls().isEmpty());
        m_server->serve(kMonitor, FakeResponse::json(board({{at(8, 30), at(8, 33, 30)}})));
        checkAt(*s, at(8, 3));
        QCOMPARE(s->current()->shift, 210s);
        QCOMPARE(s->current()->leave, at(8, 28, 30));

        // Back on time moves it back.
        m_server->serve(kMonitor, FakeResponse::json(board({{at(8, 30), at(8, 30)}})));
        checkAt(*s, at(8, 4));
        QCOMPARE(s->current()->shift, 0s);
        QCOMPARE(s->current()->leave, at(8, 25));
    }

    void onlyTheNearestDepartureOfTheLineWithinTwoMinutesCounts_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("shiftSeconds");
        QTest::newRow("121 s off: not the ride") << board({{at(8, 32, 1), at(8, 40)}}) << 0;
        // The window is on planned times and includes 120 s. The shift runs from the trip's own
        // planned 08:30, not from the board's 08:32, to the real 08:40: 600 s.
        QTest::newRow("120 s off: the ride") << board({{at(8, 32), at(8, 40)}}) << 600;
        // 08:28:30 is 90 s away and 08:31 is 60 s, so the second counts although it is listed
        // later; its real 08:38 gives 480 s.
        QTest::newRow("nearest of several") << board({{at(8, 28, 30), at(8, 35)}, {at(8, 31), at(8, 38)}}) << 480;
        QTest::newRow("another line") << board({{at(8, 30), at(8, 40)}}, "71") << 0;
    }
    void onlyTheNearestDepartureOfTheLineWithinTwoMinutesCounts() {
        QFETCH(QByteArray, answer);
        QFETCH(int, shiftSeconds);
        auto s = store();
        QVERIFY(TaskTest::run(s->remind(walkThenRide(at(8, 30)))).ok());
        m_server->serve(kMonitor, FakeResponse::json(answer));
        checkAt(*s, at(8, 1));
        // Proves that the board was asked, so a shift of 0 comes from the answer and not from a
        // check that did nothing.
        QCOMPARE(m_server->requestCount(kMonitor), 1);
        QCOMPARE(s->current()->shift, std::chrono::seconds(shiftSeconds));
    }

    void theCheckRunsEveryMinuteOnResumeAndOnlyWhenTheRideIsNear() {
        // The one departure on this board is planned ten minutes before the ride, too far to
        // match, so the checks here make requests without moving the reminder.
        m_server->serve(kMonitor, FakeResponse::json(board({{at(9, 10), at(9, 10)}})));
        auto s = store();
        // 80 minutes away: no board is asked for.
        QVERIFY(TaskTest::run(s->remind(walkThenRide(at(9, 20)))).ok());
        clock().advance(60'000);
        QCOMPARE(monitorRequestsAsked(*m_server, *m_realtime), 0);

        // 70 minutes away from 08:10 on: every minute, and at once on resume.
        clock().advance(9 * 60'000);
        // The clock now stands at 08:10. The checks before it found the ride more than 70 minutes
        // away, so the one at 08:10 is the first to ask.
        QTRY_COMPARE(m_server->requestCount(kMonitor), 1);
        // Let the real answer arrive before virtual time moves past the request's time-out.
        QTest::qWait(150);
        clock().advance(60'000);
        QTRY_COMPARE(m_server->requestCount(kMonitor), 2);
        QTest::qWait(150);
        s->setPaused(true);
        clock().advance(30'000, false);
        // Resuming at 08:11:30 lies between two minute ticks, so the third request must come from
        // this call.
        s->setPaused(false);
        QTRY_COMPARE(m_server->requestCount(kMonitor), 3);
        QCOMPARE(clock().now(), at(8, 11, 30));

        // A trip on foot never looks at a board.
        QVERIFY(TaskTest::run(s->remind(onFoot(at(8, 30)))).ok());
        clock().advance(120'000);
        QCOMPARE(monitorRequestsAsked(*m_server, *m_realtime), 3);
        QCOMPARE(s->current()->firstRide(), QStringLiteral("zu Fuß"));

        s->dispose();
        QCOMPARE(clock().activeTimers(), 0);
    }

    void aReminderReplacedDuringTheCheckIsNotOverwritten() {
        auto s = store();
        QVERIFY(TaskTest::run(s->remind(walkThenRide(at(8, 30)))).ok());
        // The server keeps this request open, which stops the check between reading the reminder
        // and using the answer.
        m_server->serve(kMonitor, FakeResponse::hold());
        clock().setNow(at(8, 1));
        auto check = TaskTest::start(s->checkDelay());
        // The replacement must come after the request has arrived; earlier, the check might take
        // the new reminder as its own.
        QTRY_COMPARE(m_server->heldCount(), 1);

        const Trip other = walkThenRide(at(8, 30), LineKind::tram, QStringLiteral("D"));
        QVERIFY(TaskTest::run(s->remind(other)).ok());
        const LeaveReminder replaced = *s->current();
        m_server->releaseHeld(FakeResponse::json(board({{at(8, 30), at(8, 35)}})));
        QVERIFY(TaskTest::settle(check));
        QCOMPARE(*s->current(), replaced);
        QVERIFY(s->isFor(other));
        QCOMPARE(s->current()->shift, 0s);
    }

    void cancelAndExpiry() {
        auto s = store();
        QVERIFY(TaskTest::run(s->remind(walkThenRide(at(8, 30)))).ok());
        // Current until 300 s after the expected departure; the stored value stays.
        clock().setNow(at(8, 35));
        QVERIFY(s->current());
        clock().setNow(at(8, 35, 1));
        QVERIFY(!s->current());
        QVERIFY(s->stored());
        // Follows current(), not stored(): an expired reminder is for no trip, though the same
        // trip is still stored.
        QVERIFY(!s->isFor(walkThenRide(at(8, 30))));

        QSignalSpy changes(s.get(), &LeaveReminderStore::changed);
        s->notifications()->clearCalls();
        QVERIFY(TaskTest::run(s->cancel()).ok());
        QCOMPARE(changes.count(), 1);
        QVERIFY(!s->stored());
        QVERIFY(!m_prefs->contains(LeaveReminderStore::kKey));
        QCOMPARE(callLines(s->notifications()->calls()), (QStringList{"cancel leave-pre", "cancel leave-now"}));
        // With nothing stored a second cancel is silent: no signal, and the calls stay at the two
        // from before.
        QVERIFY(TaskTest::run(s->cancel()).ok());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(s->notifications()->calls().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLeaveReminder)
#include "test_leave_reminder.moc"
