// A simulated hour of the live services against the fake operator server answering with a
// scripted mix of throttling, server errors, time-outs, broken connections and bodies and
// correct answers: feeds of several stations, the disruption store, planner queries and ride
// trackers. Nothing may crash, every error shown must be one of the localised failure texts,
// boards handed out must be at most 600 s old, and the realtime requests must stay within the
// token budget.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtTest>
#include <cmath>
#include <memory>
#include <random>

#include "api/efa_api.h"
#include "api/efa_parse.h"
#include "api/http.h"
#include "api/realtime_api.h"
#include "fake_server.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "monitor_answers.h"
#include "services/departure_service.h"
#include "services/disruption_store.h"
#include "services/journey_tracker.h"
#include "services/monitor_feed.h"
#include "virtual_clock.h"

using namespace std::chrono_literals;

namespace {

const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
const QString kTraffic = QStringLiteral("/ogd_realtime/trafficInfoList");
const QString kNews = QStringLiteral("/ogd_realtime/newsList");
const QString kTrip = QStringLiteral("/ogd_routing/XML_TRIP_REQUEST2");
const QString kDm = QStringLiteral("/ogd_routing/XML_DM_REQUEST");
// Virtual milliseconds. The main loop covers this span in 3,600,000 / 250 = 14,400 steps.
constexpr qint64 kHourMs = 3'600'000;
// The loop starts planner queries and trackers when its offset is an exact multiple of 120,000 or
// 600,000 ms, so this step has to divide both; 250 gives 480 and 2,400 steps between starts.
constexpr qint64 kStepMs = 250;
constexpr int kTrackerDiva = 60200101;

// Boards of tram 5 for every asked station, a few minutes ahead of `now`.
QByteArray boardsFor(const FakeRequest& request, const QDateTime& now) {
    // The offset diva % 3 shifts stations against each other by 0, 1 or 2 minutes: 4001 leaves 2,
    // so its trams are planned 240, 360 and 480 s after now. Building the times from the virtual
    // now keeps every fresh answer in the future, however late in the hour it is asked for.
    QList<MonitorBoard> boards;
    for (const QString& diva : request.values(QStringLiteral("diva"))) {
        MonitorLine line{QStringLiteral("5"), QStringLiteral("PRATERSTERN"), QStringLiteral("H"), QStringLiteral("ptTram"), {}};
        for (int i = 1; i <= 3; ++i) {
            const QDateTime planned = now.addSecs(120 * i + 60 * (diva.toInt() % 3));
            line.departures.append({std::nullopt, planned, planned.addSecs(30), MonitorVehicle{}});
        }
        boards.append({diva, {line}});
    }
    return monitorAnswer(boards);
}

// The order must match the table in faultName(), which is indexed by value. The last entry serves
// as the loop bound for the statistics and the final check and has no name, so it must stay last.
enum class Fault {
    none, throttle, throttleRetryAfter, unavailable, quota, forbidden, serverError, timeout, reset,
    truncated, badUtf8, topLevelArray, hugeBody, count
};

const char* faultName(Fault f) {
    static const char* names[] = {"correct",   "429",       "429+Retry-After", "503",       "403 quota",
                                  "403",       "500",       "time-out",        "reset",     "truncated",
                                  "bad UTF-8", "top array", "20 MB body"};
    return names[int(f)];
}

// A correct answer a bit more often than not; the 20 MB body now and then.
Fault pickFault(std::mt19937& random) {
    // Out of 100 rolls, 0 to 44 give a correct answer and 45 gives the huge body. The other 54 are
    // spread over eleven faults by remainder: the first ten get five rolls each, topLevelArray
    // gets four. A roll of 57 is (57 - 46) % 11 = 0, throttle again.
    const int roll = std::uniform_int_distribution<int>(0, 99)(random);
    if (roll < 45) return Fault::none;
    if (roll == 45) return Fault::hugeBody;
    static const Fault faults[] = {Fault::throttle, Fault::throttleRetryAfter, Fault::unavailable, Fault::quota,
                                   Fault::forbidden, Fault::serverError,       Fault::timeout,     Fault::reset,
                                   Fault::truncated, Fault::badUtf8,           Fault::topLevelArray};
    return faults[(roll - 46) % std::size(faults)];
}

// Shared between plan() and the test body. The coroutine keeps a pointer to it across its
// suspension, so it has to outlive every query started.
struct PlannerState {
    int ok = 0;
    int failed = 0;
    bool busy = false;
    QStringList errors;
};

// Takes the time by value, because a reference to the caller's temporary would dangle once the
// coroutine suspends. The caller drops the returned task, so the outcome is reported through the
// state alone.
QCoro::Task<> plan(EfaApi* efa, PlannerState* state, QDateTime when) {
    // Set before the first suspension, so the caller sees it as soon as the call returns. The main
    // loop uses it to keep at most one query under way, and settle() to know that an answer is
    // still being worked on.
    state->busy = true;
    const Place from(PlaceType::stop, QStringLiteral("Karlsplatz"), std::nullopt, QStringLiteral("60200657"));
    const Place to(PlaceType::stop, QStringLiteral("Praterstern"), std::nullopt, QStringLiteral("60201040"));
    try {
        (void)co_await efa->trips(from, when, to);
        ++state->ok;
    } catch (const ApiException& e) {
        ++state->failed;
        state->errors << e.message();
    }
    state->busy = false;
}

// The tram run a tracker follows: five stops two minutes apart from `start`.
Journey tram(const QDateTime& start) {
    // With start at 0 the stops lie at 0, 120, 240, 360 and 480 s and carry the numbers 60200101
    // to 60200105. Index 1 is the current stop, which matches the boarding stop and planned time
    // the test puts into the ride.
    Journey run;
    run.line = QStringLiteral("5");
    run.kind = LineKind::tram;
    run.towards = QStringLiteral("Praterstern");
    for (int i = 0; i < 5; ++i) {
        JourneyStop s;
        s.diva = kTrackerDiva + i;
        s.name = QStringLiteral("Stop %1").arg(i);
        s.arrival = s.departure = start.addSecs(120 * i);
        run.stops << s;
    }
    run.current = 1;
    return run;
}

}  // namespace

class TestFaultSoak : public QObject {
    Q_OBJECT

private slots:
    // Runs real local network traffic under a virtual clock: each step moves the clock by 250 ms,
    // then settle() lets the replies arrive before time moves again. Faults, errors and request
    // times are only collected during the run and judged at the end, so one bad value does not cut
    // the hour short.
    void anHourOfFaultsEndsCleanWithinBudget() {
        useLanguage(QStringLiteral("de"));
        // Installed before the server and the services are created and, as an earlier local,
        // destroyed after them, so they run on virtual time for their whole life.
        ScopedVirtualClock scoped;
        VirtualClock& clock = scoped.clock;
        const qint64 start = clock.nowMs();

        FakeOperatorServer server;
        QVERIFY(server.listen());
        const QByteArray traffic = Fixtures::read("realtime/traffic-info-list.json");
        const QByteArray news = Fixtures::read("realtime/news-list.json");
        const QByteArray trips = Fixtures::read("efa/trips.json");
        const QByteArray run = Fixtures::read("efa/run.json");
        QVERIFY(!traffic.isEmpty() && !news.isEmpty() && !trips.isEmpty() && !run.isEmpty());
        // Well-formed JSON with an empty monitor list, so its size is what sets it apart from an
        // ordinary answer. Built once here, since the handler may need its 20,971,520 padding
        // bytes many times.
        const QByteArray huge = "{\"data\":{\"monitors\":[]},\"padding\":\"" + QByteArray(20 * 1024 * 1024, 'x') + "\"}";

        // The fixed seed repeats the same number sequence. Fault choice and Retry-After values
        // draw from this one generator in order of arrival, so an additional request shifts all
        // later faults.
        std::mt19937 random(16);
        QHash<QString, int> faultCounts;
        QList<qint64> realtimeAt, monitorAt;  // virtual ms since start
        int requests = 0;
        // Called for each request reaching the server. The time is noted before the fault is
        // chosen, so refused, held and broken requests count against the token budget just like
        // answered ones.
        server.setHandler([&](const FakeRequest& r) -> std::optional<FakeResponse> {
            ++requests;
            const qint64 t = clock.nowMs() - start;
            if (r.path.startsWith(u"/ogd_realtime/")) realtimeAt << t;
            if (r.path == kMonitor) monitorAt << t;
            const Fault fault = pickFault(random);
            faultCounts[QString::fromLatin1(faultName(fault))] += 1;
            QByteArray body;
            if (r.path == kMonitor) body = boardsFor(r, clock.now());
            else if (r.path == kTraffic) body = traffic;
            else if (r.path == kNews) body = news;
            else if (r.path == kTrip) body = trips;
            else if (r.path == kDm) body = run;
            else body = "{}";
            switch (fault) {
            case Fault::none: return FakeResponse::json(body);
            case Fault::throttle: return FakeResponse::text(429);
            case Fault::throttleRetryAfter:
                return FakeResponse::text(429).retryAfter(
                    QByteArray::number(std::uniform_int_distribution<int>(1, 40)(random)));
            case Fault::unavailable: return FakeResponse::text(503);
            // Same status as the forbidden case below; only the JSON body tells a used-up quota
            // from a plain refusal.
            case Fault::quota:
                return FakeResponse::json(R"({"message":{"value":"Abfragelimit erreicht","messageCode":316}})", 403);
            case Fault::forbidden: return FakeResponse::text(403, "forbidden");
            case Fault::serverError: return FakeResponse::text(500, "oops");
            // The request stays unanswered and is counted by heldCount(), which settle() relies on
            // to tell it from a reply still on its way.
            case Fault::timeout: return FakeResponse::hold();
            case Fault::reset: {
                FakeResponse reset;
                reset.mode = FakeResponse::Mode::Reset;
                return reset;
            }
            case Fault::truncated: {
                FakeResponse cut = FakeResponse::json(body);
                cut.mode = FakeResponse::Mode::Truncate;
                // Half of the body that would have been correct, so the text breaks off in the
                // middle of its JSON.
                cut.truncateAt = int(body.size() / 2);
                return cut;
            }
            case Fault::badUtf8: {
                QByteArray broken = body;
                // Overwrites bytes 7, 104, 201 and so on with 0xDF, 0xFB and 0xC3 in turn, as 97
                // leaves remainder 1 by 3. 0xFB never occurs in UTF-8; the other two announce a
                // continuation byte that the ASCII of JSON syntax does not supply.
                for (qsizetype i = 7; i < broken.size(); i += 97) broken[i] = char(0xC3 + (i % 3) * 0x1C);
                return FakeResponse::json(broken);
            }
            case Fault::topLevelArray: return FakeResponse::json("[" + body + "]");
            case Fault::hugeBody: return FakeResponse::json(huge);
            // pickFault() never returns this; the case keeps the switch complete over the enum.
            case Fault::count: break;
            }
            return std::nullopt;
        });

        JsonClient client;
        auto* nam = client.findChild<QNetworkAccessManager*>();
        QVERIFY(nam);
        // Replies on their way (a reset one may be sent again by the network layer).
        const auto unfinished = [nam] {
            int n = 0;
            for (QNetworkReply* reply : nam->findChildren<QNetworkReply*>())
                if (!reply->isFinished()) ++n;
            return n;
        };

        RealtimeApi realtime(&client, server.baseUrl());
        EfaApi efa(&client, server.baseUrl());
        DepartureService service(&realtime, nullptr);

        // The three feeds ask for separate stations, 4001 to 4008, 5001 and 6001 to 6006, so no
        // board is wanted by two of them.
        QList<int> favouriteIds, nearbyIds;
        for (int i = 0; i < 8; ++i) favouriteIds << 4001 + i;
        for (int i = 0; i < 6; ++i) nearbyIds << 6001 + i;
        MonitorFeed favourites(&service, 15s), station(&service, 10s), nearby(&service, 15s);
        MonitorFeed* feeds[] = {&favourites, &station, &nearby};
        DisruptionStore disruptions(&realtime);
        PlannerState planner;
        // Declared after the two interfaces it is given pointers to, so it is destroyed before
        // them.
        std::unique_ptr<JourneyTracker> tracker;

        // Every error text that shows up anywhere, and the ages of boards handed out.
        QSet<QString> errorTexts;
        int boardLoads = 0, staleBoards = 0, tooOldBoards = 0, feedErrors = 0;
        qint64 oldestServedMs = 0;
        for (MonitorFeed* feed : feeds) {
            // The feed pointer is captured by value, as the loop variable is gone by the time the
            // signal fires.
            connect(feed, &MonitorFeed::changed, this, [&, feed] {
                if (feed->loading()) return;
                if (feed->hasError()) {
                    ++feedErrors;
                    errorTexts << feed->errorText();
                    return;
                }
                // Virtual time stands still while replies arrive, so a load that has just finished
                // carries exactly the current millisecond. Other change signals are passed over,
                // which keeps the same boards from being counted again.
                if (feed->updatedAt().toMSecsSinceEpoch() != clock.nowMs()) return;
                for (const StationMonitorPtr& board : feed->monitors()) {
                    const qint64 age = clock.nowMs() - board->fetchedAt.toMSecsSinceEpoch();
                    ++boardLoads;
                    // Ages are measured from the fetch, not from the hand-out: a board fetched 45
                    // s ago counts as stale but is well within the 600 s limit.
                    if (age > 10'000) ++staleBoards;
                    if (age > 600'000) ++tooOldBoards;
                    oldestServedMs = std::max(oldestServedMs, age);
                }
            });
        }
        connect(&disruptions, &DisruptionStore::changed, this, [&] {
            if (disruptions.hasError()) errorTexts << disruptions.errorText();
        });

        // Lets the real replies arrive while virtual time stands still; a held request waits
        // for its virtual time-out.
        int slowSettles = 0;
        const auto settle = [&] {
            QElapsedTimer t;
            t.start();
            // Makes at least three passes, since handling one event may post the next or start
            // another request.
            for (int spin = 0;; ++spin) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
                // Replies given up on go as the event loop would delete them.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                const int held = server.heldCount();
                // Only replies beyond the held ones can still arrive by themselves. With three
                // unfinished and two held, one is on its way and the loop goes on.
                const bool inTransit = unfinished() > held;
                // While a request is held, loading or a busy planner may simply be waiting for it,
                // and that wait ends only when the clock advances. Counting it as busy would spin
                // here until the real-time limit.
                const bool busy = held == 0 && (realtime.loading() || planner.busy);
                if (spin >= 2 && !inTransit && !busy) break;
                // Measured in real time, because the virtual clock does not move in here. Running
                // into the limit is counted and reported but does not fail the test.
                if (t.elapsed() > 2000) {
                    ++slowSettles;
                    break;
                }
                QThread::usleep(200);
            }
        };

        favourites.setStations(favouriteIds);
        station.setStations({5001});
        nearby.setStations(nearbyIds);
        disruptions.start();
        int trackers = 0;
        bool switched = false;
        // At the top of a pass the clock stands at start + at. New queries and trackers are
        // created at that moment, and only then does time move on.
        for (qint64 at = 0; at < kHourMs; at += kStepMs) {
            const qint64 now = at;
            // If the previous query is still open, this turn is dropped and the next chance comes
            // two minutes later, so the hour holds at most 30 queries.
            if (now % 120'000 == 0 && !planner.busy) (void)plan(&efa, &planner, clock.now().addSecs(300));
            if (now % 600'000 == 0) {
                // Reads the last text of the outgoing tracker before it is replaced. A new one
                // starts every ten minutes, six in all.
                if (tracker) errorTexts << tracker->errorText();
                JourneyTracker::Ride ride;
                ride.boardDiva = kTrackerDiva + 1;
                ride.line = QStringLiteral("5");
                ride.planned = clock.now().addSecs(120);
                ride.towards = QStringLiteral("Praterstern");
                ride.fallback = tram(clock.now());
                tracker = std::make_unique<JourneyTracker>(ride, &efa, &realtime, nullptr);
                ++trackers;
            }
            if (!switched && now >= kHourMs / 2) {
                useLanguage(QStringLiteral("en"));  // texts from then on are English
                switched = true;
            }
            clock.advance(kStepMs);
            settle();
            if (tracker) errorTexts << tracker->errorText();
        }
        for (const QString& text : std::as_const(planner.errors)) errorTexts << text;
        // Everything that could ask again is shut down first. Only then are held requests
        // answered, and the last settle() lets a suspended plan() finish while the planner state
        // and the interface still exist.
        for (MonitorFeed* feed : feeds) feed->dispose();
        tracker.reset();
        disruptions.dispose();
        server.releaseHeld(FakeResponse::text(500));
        settle();

        // Every text is one of the failure messages, in German or in English.
        QSet<QString> known;
        // The messages are built in the language set at the time of the call, so each language
        // must be switched on before its texts are collected. Both are needed because the run
        // changes language halfway. There is no serverError entry for 429 or 503, so their texts
        // must match one of the others.
        for (const QString& language : {QStringLiteral("de"), QStringLiteral("en")}) {
            useLanguage(language);
            known << ApiMessages::timedOut() << ApiMessages::noConnection() << ApiMessages::unexpectedResponse()
                  << ApiMessages::tooManyRequests() << ApiMessages::serverError(403)
                  << ApiMessages::serverError(500) << EfaParse::originNotFound()
                  << EfaParse::destinationNotFound();
        }
        // Tracker texts are added without asking whether there is an error, so the set may hold an
        // empty one that means none.
        errorTexts.remove(QString());
        const QSet<QString> unknown = errorTexts - known;

        // The realtime interface never saw more than the bucket allows: the burst plus one
        // request per minimum interval, plus the one token the notice lists may overdraw.
        const double pace = double(RealtimeApi::kMinInterval.count());
        int overBudget = 0, monitorOverBudget = 0;
        // Request number i + 1 is compared with what had been allowed by its arrival. At three
        // minimum intervals after the start that is kBurst + 4 here and kBurst + 3 for the monitor
        // requests below, which get no overdraft. The 1e-9 keeps rounding in the division from
        // flagging a request exactly on the limit.
        for (qsizetype i = 0; i < realtimeAt.size(); ++i)
            if (double(i + 1) > RealtimeApi::kBurst + 1.0 + double(realtimeAt[i]) / pace + 1e-9) ++overBudget;
        for (qsizetype i = 0; i < monitorAt.size(); ++i)
            if (double(i + 1) > RealtimeApi::kBurst + double(monitorAt[i]) / pace + 1e-9) ++monitorOverBudget;
        // The allowance for the full hour, rounded down to whole requests. It is only printed; the
        // checks use the counts above.
        const int budget = int(std::floor(RealtimeApi::kBurst + 1.0 + double(kHourMs) / pace));

        QStringList faults;
        for (int f = 0; f < int(Fault::count); ++f) {
            const QString name = QString::fromLatin1(faultName(Fault(f)));
            faults << QStringLiteral("%1 %2").arg(name).arg(faultCounts.value(name));
        }
        // The figures are printed before the checks, because a failing check returns at once and
        // they would be lost.
        qInfo("fault soak, one simulated hour: %d requests (%s)", requests, qPrintable(faults.join(", ")));
        qInfo("realtime requests %lld (monitor %lld), token budget %d, over budget %d (monitor %d)",
              static_cast<long long>(realtimeAt.size()), static_cast<long long>(monitorAt.size()), budget,
              overBudget, monitorOverBudget);
        qInfo("boards handed out %d, of them older than 10 s %d, older than 600 s %d, oldest %.1f s; "
              "feed errors %d; planner queries %d answered, %d failed; trackers %d; traffic notices %lld",
              boardLoads, staleBoards, tooOldBoards, double(oldestServedMs) / 1000.0, feedErrors, planner.ok,
              planner.failed, trackers, static_cast<long long>(disruptions.traffic().size()));
        qInfo("steps that waited over 2 s for replies: %d", slowSettles);
        qInfo("error texts seen: %s", qPrintable(QStringList(errorTexts.values()).join(" | ")));

        QVERIFY2(unknown.isEmpty(), qPrintable(QStringList(unknown.values()).join(" | ")));
        QCOMPARE(overBudget, 0);
        QCOMPARE(monitorOverBudget, 0);
        QCOMPARE(tooOldBoards, 0);
        // Guards the age check above, which would also pass if no board had been handed out at
        // all.
        QVERIFY(boardLoads > 0);
        QVERIFY(staleBoards > 0);  // failures were bridged by older boards
        QVERIFY(planner.ok > 0 && planner.failed > 0);
        // The run proves something about a fault only if it occurred, so each kind must have been
        // served at least once. The huge body is the rarest, at about one request in a hundred.
        for (int f = 0; f < int(Fault::count); ++f)
            QVERIFY2(faultCounts.value(QString::fromLatin1(faultName(Fault(f)))) > 0, faultName(Fault(f)));
    }
};

QTEST_GUILESS_MAIN(TestFaultSoak)
#include "test_fault_soak.moc"
