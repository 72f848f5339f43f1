// What a trip's card shows, one table on the virtual clock: the leave-in countdown and its
// urgency, delays in the status row, time row and leg strip, the worst major disruption and
// the outline it gives, the footer's platform word and transfers.
#include <QtTest>

#include "l10n/l10n.h"
#include "models/disruption.h"
#include "screens/route/trip_card.h"
#include "utils/format.h"
#include "virtual_clock.h"

// Needed so that addColumn and QFETCH can carry a tag list as a table column through QVariant. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<TripTag>)

namespace {

// The zero point of the card table: the countdowns and clock times expected in its rows are worked
// out from 08:00 on this day, so moving it changes those texts.
const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 0));

// One leg in shorthand. The defaults let a row write {"U2"} for a ten-minute metro ride with no
// real time and no platform; trip() turns it into a TripLeg.
struct Ride {
    Ride(QString line, LineKind kind = LineKind::metro, int minutes = 10, int lateSeconds = -1, QString platform = {},
         QString tripName = {})
        : line(std::move(line)), kind(kind), minutes(minutes), lateSeconds(lateSeconds), platform(std::move(platform)),
          tripName(std::move(tripName)) {}
    QString line;
    LineKind kind;
    int minutes;
    // Zero is taken: it gives a real time equal to the planned one, so a missing real time needs a
    // negative value.
    int lateSeconds;  // negative: no real time
    QString platform;
    QString tripName;
};

// Legs back to back from `leaveIn` seconds after now; a ride with an empty line is a walk
// of `minutes`.
Trip trip(qint64 leaveIn, const QList<Ride>& rides, int interchanges = 0) {
    Trip t;
    // Runs along the planned times. A late ride does not push it on, so the legs after it keep
    // their plan.
    QDateTime at = kNow.addSecs(leaveIn);
    for (const Ride& r : rides) {
        TripLeg leg;
        // An empty line overrides the kind, because Ride's own default would make the walk a metro
        // leg.
        leg.kind = r.line.isEmpty() ? LineKind::walk : r.kind;
        leg.line = r.line;
        leg.minutes = r.minutes;
        leg.tripName = r.tripName;
        leg.origin.name = QStringLiteral("Karlsplatz");
        leg.origin.platform = r.platform;
        leg.origin.planned = at;
        // Real time goes on the departure alone. The arrival stays planned, which is why a late
        // first ride moves the start of the time row but not its end.
        if (r.lateSeconds >= 0) leg.origin.real = at.addSecs(r.lateSeconds);
        at = at.addSecs(r.minutes * 60);
        leg.destination.planned = at;
        t.legs.append(leg);
    }
    // Taken from the caller, not counted from the rides, so a row with changes has to pass the
    // number its footer expects.
    t.interchanges = interchanges;
    return t;
}

Disruption major(const QString& title, const QStringList& lines) {
    Disruption d;
    d.kind = DisruptionKind::major;
    d.name = title;
    d.title = title;
    d.lines = lines;
    return d;
}

// Flattens the leg strip to one comparable line. The delay is glued to the line name, so a U1 that
// is 119 s late reads "U1+1", while a walk shows its minutes.
QString strip(const TripCardView& v) {
    QStringList out;
    for (const LegStripItem& i : v.strip) out << (i.walk ? QStringLiteral("walk %1").arg(i.minutes) : i.line + i.plus);
    return out.join(QStringLiteral(" › "));
}

// Severe is asked before fastest, so a card with both flags reads as red.
QString outline(const TripCardView& v) {
    return v.severe ? QStringLiteral("red") : v.fastest ? QStringLiteral("accent") : QString();
}

// The prefix comes from the same severe flag that turns the outline red, so a row expecting "red"
// also expects "warning: ".
QString box(const TripCardView& v) {
    if (!v.hasDisruption) return {};
    return (v.severe ? QStringLiteral("warning: ") : QStringLiteral("info: ")) + v.disruptionTitle;
}

const Ride kU1{QStringLiteral("U1")};

}  // namespace

// card() runs a table through the whole path: build a trip, index the disruptions, make the card,
// then flatten its fields to strings. The other two tests check the card's local-time arithmetic
// against the general time helpers, and the ranking behind the disruption it picks.
class TestTripCard : public QObject {
    Q_OBJECT
private slots:
    // Values are streamed in the order of the columns, so a column added or moved here needs the
    // same change in each row. card() fetches them by name.
    void card_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Trip>("trip");
        QTest::addColumn<QList<TripTag>>("tags");
        QTest::addColumn<QString>("countdown");  // empty: none; "!" marks urgent
        QTest::addColumn<QString>("times");
        QTest::addColumn<QString>("chips");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("outline");
        QTest::addColumn<QString>("box");
        const QList<TripTag> none;
        const QList<TripTag> fastest{TripTag::fastest};
        const QString u1 = QStringLiteral("U1");

        // Under a full minute the text changes to the call to go. Seconds are cut, not rounded:
        // 08:00:30 shows as 08:00 and 08:10:30 as 08:10.
        QTest::newRow("leave in 30 s") << "de" << trip(30, {kU1}) << none << "!Jetzt losgehen!"
                                       << "08:00 – 08:10" << "" << u1 << "ab Karlsplatz | direkt" << "" << "";
        // 239 s are three whole minutes, since the countdown rounds down. One second more gives 4
        // min and ends the urgency, as the next row shows.
        QTest::newRow("3:59 is urgent") << "de" << trip(239, {kU1}) << none << "!ab in 3 min"
                                        << "08:03 – 08:13" << "" << u1 << "ab Karlsplatz | direkt" << "" << "";
        QTest::newRow("4:00 is not") << "en" << trip(240, {kU1}) << none << "leave in 4 min"
                                     << "08:04 – 08:14" << "" << u1 << "from Karlsplatz | direct" << "" << "";
        // The last second with a countdown: 3659 s round down to 60 minutes. At 3660 s it is 61
        // and the countdown goes.
        QTest::newRow("60:59") << "en" << trip(3659, {kU1}) << none << "leave in 60 min"
                               << "09:00 – 09:10" << "" << u1 << "from Karlsplatz | direct" << "" << "";
        QTest::newRow("61 min: no countdown") << "en" << trip(3660, {kU1}) << none << ""
                                              << "09:01 – 09:11" << "" << u1 << "from Karlsplatz | direct" << "" << "";
        QTest::newRow("past: no countdown") << "en" << trip(-120, {kU1}) << none << ""
                                            << "07:58 – 08:08" << "" << u1 << "from Karlsplatz | direct" << "" << "";

        // Delays: the strip marks a minute, the chips and the time row two; leaving follows
        // the real time.
        QTest::newRow("first ride 1:59 late") << "de" << trip(600, {{u1, LineKind::metro, 10, 119}}) << none
                                              << "ab in 11 min" << "08:11 – 08:20" << "" << "U1+1"
                                              << "ab Karlsplatz | direkt" << "" << "";
        // 600 + 120 s make 12 minutes and a start at 08:12, while the arrival stays at 08:20. One
        // second less gives 11 minutes and 08:11, with no chip and no mark in the time row.
        QTest::newRow("first ride 2 min late") << "de" << trip(600, {{u1, LineKind::metro, 10, 120}}) << none
                                               << "ab in 12 min" << "08:12 – 08:20 +2" << "U1 +2 min" << "U1+2"
                                               << "ab Karlsplatz | direkt" << "" << "";
        // The bus is planned at 08:23, after 10 minutes of U1 and 3 of walking, and arrives at
        // 08:31. Its delay reaches the chip and the strip but not the time row, whose start
        // belongs to the punctual U1.
        QTest::newRow("a later ride 5 min late")
            << "de" << trip(600, {kU1, {QString(), LineKind::walk, 3}, {"13A", LineKind::bus, 8, 300}}, 1) << none
            << "ab in 10 min" << "08:10 – 08:31" << "13A +5 min" << "U1 › walk 3 › 13A+5"
            << "ab Karlsplatz | 1 Umstieg · 3 min zu Fuß" << "" << "";

        // Walks only; a walk under a minute leaves the strip.
        QTest::newRow("on foot") << "en" << trip(300, {{QString(), LineKind::walk, 12}, {QString(), LineKind::walk, 0}})
                                 << none << "leave in 5 min" << "08:05 – 08:17" << "" << "walk 12"
                                 << "On foot | direct · 12 min walk" << "" << "";
        // Three rides of 10 minutes and one of 4 end at 08:44. Without a walk the footer has no
        // walking part.
        QTest::newRow("three transfers")
            << "de" << trip(600, {kU1, {"U2"}, {"U6"}, {"5", LineKind::tram, 4}}, 3) << none << "ab in 10 min"
            << "08:10 – 08:44" << "" << "U1 › U2 › U6 › 5" << "ab Karlsplatz | 3 Umstiege" << "" << "";

        // Platform words.
        QTest::newRow("S-Bahn: Gleis") << "de" << trip(600, {{"S7", LineKind::sbahn, 20, -1, "2"}}) << none
                                       << "ab in 10 min" << "08:10 – 08:30" << "" << "S7"
                                       << "ab Karlsplatz · Gleis 2 | direkt" << "" << "";
        // The kind is "other", yet the word is Gleis as for the S-Bahn; this is the row that sets
        // a trip name.
        QTest::newRow("rail timetable: Gleis")
            << "de" << trip(600, {{"REX", LineKind::other, 20, -1, "4", "REX 2114"}}) << none << "ab in 10 min"
            << "08:10 – 08:30" << "" << "REX" << "ab Karlsplatz · Gleis 4 | direkt" << "" << "";
        QTest::newRow("bus: Steig") << "de" << trip(600, {{"13A", LineKind::bus, 8, -1, "B"}}) << none << "ab in 10 min"
                                    << "08:10 – 08:18" << "" << "13A" << "ab Karlsplatz · Steig B | direkt" << "" << "";
        QTest::newRow("English: Plat.") << "en" << trip(600, {{"S7", LineKind::sbahn, 20, -1, "2"}}) << none
                                        << "leave in 10 min" << "08:10 – 08:30" << "" << "S7"
                                        << "from Karlsplatz · Plat. 2 | direct" << "" << "";

        // Disruptions on a fastest trip: works keep the accent outline, an incident turns it red.
        QTest::newRow("works on the fastest")
            << "de" << trip(600, {{"U5"}}) << fastest << "ab in 10 min" << "08:10 – 08:20" << "" << "U5"
            << "ab Karlsplatz | direkt" << "accent" << "info: U5: Bauarbeiten";
        // Two entries name U4 and the works come first in the store's order. The box has to show
        // the incident, so urgency goes before position.
        QTest::newRow("incident on the fastest")
            << "de" << trip(600, {{"U4"}}) << fastest << "ab in 10 min" << "08:10 – 08:20" << "" << "U4"
            << "ab Karlsplatz | direkt" << "red" << "warning: U4: Polizeieinsatz";
    }

    // The helpers and the expected columns both speak in short strings, so a failing row prints
    // readable text instead of a flag.
    void card() {
        QFETCH(QString, language);
        QFETCH(Trip, trip);
        QFETCH(QList<TripTag>, tags);
        QFETCH(QString, countdown);
        QFETCH(QString, times);
        QFETCH(QString, chips);
        QFETCH(QString, strip);
        QFETCH(QString, footer);
        QFETCH(QString, outline);
        QFETCH(QString, box);
        // Has to come before the card is made, because the card holds finished, translated texts.
        useLanguage(language);
        ScopedVirtualClock clock(kNow);
        // In the store's order: works on U4 come before the incident on it.
        const TripCards::Majors majors = TripCards::index(
            {major("Linie 2: Umleitung", {"2"}), major("U5: Bauarbeiten", {"U5"}),
             major("U4: Gleisarbeiten", {"U4"}), major("U4: Polizeieinsatz", {"U4", "U1X"})});

        // Lines match by whole name: the rows with U1 and U2 expect no box although the majors
        // name U1X and 2.
        const TripCardView v = TripCards::card(trip, tags, majors, clock.clock.now());
        // The text counts only while the countdown flag is set; otherwise the row has to expect an
        // empty string.
        QCOMPARE(v.countdown ? (v.urgent ? "!" : "") + v.countdownText : QString(), countdown);
        QCOMPARE(v.times + (v.delayMark.isEmpty() ? QString() : ' ' + v.delayMark), times);
        QCOMPARE(v.delayChips.join(", "), chips);
        // The fetched variable of the same name hides the helper, so the global qualifier is
        // needed here, as for outline and box below.
        QCOMPARE(::strip(v), strip);
        QCOMPARE(v.footerStart + " | " + v.footerEnd, footer);
        QCOMPARE(::outline(v), outline);
        QCOMPARE(::box(v), box);
        QCOMPARE(v.tags.size(), tags.size());
        // Tags, a countdown or a delay chip bring up the status row; a disruption alone does not.
        // The row in the past has none of the three, so its status row must be off.
        QCOMPARE(v.statusRow, !tags.isEmpty() || v.countdown || !v.delayChips.isEmpty());
    }

    // The card reads local times as wall clock minus one offset near now; across a change of
    // offset it must still agree with the zone.
    void timesAgreeWithTheZoneAcrossAChangeOfOffset() {
        useLanguage(QStringLiteral("de"));
        // Central European clocks go back on 25 October and forward on 29 March 2026; 1 July is
        // the plain case. These are local times, so the change is met only where the test runs in
        // a zone that has it.
        const QList<QDateTime> nows{
            QDateTime(QDate(2026, 10, 23), QTime(12, 0)), QDateTime(QDate(2026, 10, 24), QTime(12, 0)),
            QDateTime(QDate(2026, 10, 25), QTime(1, 30)), QDateTime(QDate(2026, 10, 25), QTime(3, 30)),
            QDateTime(QDate(2026, 3, 29), QTime(1, 15)),  QDateTime(QDate(2026, 3, 28), QTime(23, 50)),
            QDateTime(QDate(2026, 7, 1), QTime(8, 0))};
        for (const QDateTime& now : nows) {
            // Half an hour and an hour and a half stay near now, while 26 and 50 hours put a whole
            // day or more between now and the trip. From noon on 24 October, 26 hours reach past
            // the change.
            for (qint64 ahead : {qint64(1800), qint64(5400), qint64(26 * 3600), qint64(50 * 3600)}) {
                Trip t;
                TripLeg walk;
                walk.kind = LineKind::walk;
                walk.minutes = 4;
                TripLeg ride;
                ride.kind = LineKind::tram;
                ride.line = QStringLiteral("6");
                ride.origin.planned = now.addSecs(ahead);
                // Two and a half minutes late, so the delay check below meets seconds that do not
                // fill a minute.
                ride.origin.real = ride.origin.planned.addSecs(150);
                // Three hours let the change fall inside the trip itself. From 01:15 on 29 March,
                // a ride planned for 01:45 arrives at 05:45 on the clock: four hours by the wall,
                // three in truth.
                ride.destination.planned = ride.origin.planned.addSecs(3 * 3600);
                walk.origin.planned = walk.destination.planned = ride.origin.planned;
                t.legs = {walk, ride};
                const TripCardView v = TripCards::card(t, {}, TripCards::index({}), now);
                const QString at = QStringLiteral("%1 +%2 s").arg(now.toString(Qt::ISODate)).arg(ahead);
                // The expected values come from the general helpers, which work on full
                // date-times, so any shortcut in the card has to give the same result.
                QVERIFY2(v.minutes == minutesUntil(t.leaveAt(), now), qPrintable(at));
                QVERIFY2(v.delay == ride.origin.delayMinutes(), qPrintable(at));
                QVERIFY2(v.times == hm(t.leaveAt()) + " – " + hm(t.arrival()), qPrintable(at + ": " + v.times));
                // Measured as elapsed milliseconds, so an hour skipped or repeated by the clock
                // must not enter the duration.
                QVERIFY2(v.durationText == duration(std::chrono::milliseconds(t.leaveAt().msecsTo(t.arrival()))),
                         qPrintable(at + ": " + v.durationText));
            }
        }
    }

    // worst() gives a position in the indexed list, not the disruption itself, so the expected
    // numbers depend on the order of the entries.
    void worstIsTheLeastUrgencyInStoreOrder() {
        const TripCards::Majors majors =
            TripCards::index({major("U6: Bauarbeiten", {"U6"}), major("U6: Verspätungen", {"U6"}),
                              major("U3: Verspätungen", {"U3"}), major("U6: Feuerwehreinsatz", {"U6", "U3"})});
        // Entries 2 and 3 both name U3. The fire brigade call at 3 outranks the delays at 2
        // although it comes later.
        QCOMPARE(TripCards::worst(majors, {"U3"}), std::optional<int>(3));
        QCOMPARE(TripCards::worst(majors, {"13A"}), std::nullopt);
        // Among equals the store's order holds, whatever the order of the lines.
        const TripCards::Majors calm =
            TripCards::index({major("U6: Bauarbeiten", {"U6"}), major("U6: Verspätungen", {"U6"}),
                              major("U3: Verspätungen", {"U3"})});
        // U6 has entries 0 and 1, U3 has entry 2. Delays outrank works, which drops 0, and of the
        // equal 1 and 2 the earlier wins even though U3 is asked first.
        QCOMPARE(TripCards::worst(calm, {"U3", "U6"}), std::optional<int>(1));
    }
};

// A core application is enough, since the card is compared as plain data and nothing is drawn.
QTEST_GUILESS_MAIN(TestTripCard)
#include "test_trip_card.moc"
