// What the countdown pill and the departure row show, against a reference time.
#include <QSignalSpy>
#include <QtTest>

#include "l10n/l10n.h"
#include "services/clock.h"
#include "theme.h"
#include "virtual_clock.h"
#include "widgets/departure_row.h"
#include "widgets/navigator.h"

namespace {
// Reference time for all offsets below. The full hour keeps expected clock texts easy to read: 60
// minutes ahead is 09:00.
const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 0));

// For live departures secsAhead places the estimate and the planned time is moved back by the
// delay, so changing delayMin never changes the countdown. Scheduled ones get only a planned time
// and ignore delayMin.
Departure departure(LineKind kind, bool live, qint64 secsAhead, int delayMin = 0) {
    Departure d;
    d.line = kind == LineKind::metro ? "U1" : "13A";
    d.kind = kind;
    d.towards = "Leopoldau";
    d.realtime = live;
    if (live) {
        d.real = kNow.addSecs(secsAhead);
        d.planned = d.real.addSecs(-60 * delayMin);
        d.fetchedAt = kNow;
    } else {
        d.planned = kNow.addSecs(secsAhead);
    }
    return d;
}

// The line heads for Hauptbahnhof while its departures say Leopoldau, so a test can tell which of
// the two directions a signal carried.
LineDeparturesView group(QList<Departure> departures) {
    auto l = std::make_shared<LineDepartures>();
    l->line = "13A";
    l->towards = "Hauptbahnhof";
    l->kind = LineKind::bus;
    l->departures = departures;
    return LineDeparturesView(l);
}
}  // namespace

class TestDepartureRow : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and each data row. The language is shared state, so a switch
    // to English would otherwise leak into later tests that expect German texts.
    void cleanup() { useLanguage(QStringLiteral("de")); }

    void pill_data() {
        QTest::addColumn<Departure>("departure");
        QTest::addColumn<int>("refOffset");  // reference = kNow + this
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("colour");      // soon / plain / late
        QTest::addColumn<QString>("background");  // none / soon / plain
        QTest::addColumn<bool>("pulse");
        QTest::addColumn<int>("wakeIn");  // seconds after kNow; -1 none

        using K = LineKind;
        // A bus has no separate arrival moment, so anything under a minute reads "jetzt" and never
        // "<1".
        QTest::newRow("bus 45 s: now, never <1") << departure(K::bus, true, 45) << 0 << "jetzt" << "" << "soon" << "soon" << true << -1;
        QTest::newRow("bus 60 s: 1 min green") << departure(K::bus, true, 60) << 0 << "1" << " min" << "soon" << "soon" << false << -1;
        QTest::newRow("bus past: now") << departure(K::bus, true, -20) << 0 << "jetzt" << "" << "soon" << "soon" << true << -1;
        // A metro under a minute that is not here yet reads "<1". It is here 35 s before its
        // estimate, so 50 s ahead gives a wake at 15 s; the next row asks at that very moment and
        // needs no further wake.
        QTest::newRow("metro 50 s: <1 and a wake") << departure(K::metro, true, 50) << 0 << "<1" << " min" << "soon" << "soon" << false << 15;
        QTest::newRow("metro 50 s at its wake: now") << departure(K::metro, true, 50) << 15 << "jetzt" << "" << "soon" << "soon" << true << -1;
        QTest::newRow("m 1: green") << departure(K::bus, true, 119) << 0 << "1" << " min" << "soon" << "soon" << false << -1;
        // Green ends at two full minutes: 119 s is cut to 1 and is still green, 120 s is plain.
        QTest::newRow("m 2: plain") << departure(K::bus, true, 120) << 0 << "2" << " min" << "plain" << "plain" << false << -1;
        // Amber starts at a delay of three minutes; the next row shows that two stay plain.
        QTest::newRow("3 late, 5 away: amber") << departure(K::bus, true, 300, 3) << 0 << "5" << " min" << "late" << "plain" << false << -1;
        QTest::newRow("2 late, 5 away: plain") << departure(K::bus, true, 300, 2) << 0 << "5" << " min" << "plain" << "plain" << false << -1;
        // Nearness wins over lateness: 90 s is cut to 1 minute, so the pill is green despite the
        // three-minute delay.
        QTest::newRow("3 late, 1 away: green") << departure(K::bus, true, 90, 3) << 0 << "1" << " min" << "soon" << "soon" << false << -1;
        // Without live data the pill may still say "jetzt", but takes no soon colour, no
        // background and no pulse.
        QTest::newRow("scheduled now: plain, no pulse") << departure(K::bus, false, 30) << 0 << "jetzt" << "" << "plain" << "none" << false << -1;
        QTest::newRow("scheduled 10 min") << departure(K::tram, false, 600) << 0 << "10" << " min" << "plain" << "none" << false << -1;
        // The last value shown as a countdown: 3599 s is cut to 59 minutes. One second more and
        // the next row shows the time of day.
        QTest::newRow("59 min") << departure(K::bus, true, 59 * 60 + 59) << 0 << "59" << " min" << "plain" << "plain" << false << -1;
        QTest::newRow("60 min: clock time") << departure(K::bus, true, 3600) << 0 << "09:00" << "" << "plain" << "plain" << false << -1;
        // The delay colour applies to a clock time as well: four minutes late, leaving 75 minutes
        // after 08:00.
        QTest::newRow("75 min late: amber clock time") << departure(K::bus, true, 75 * 60, 4) << 0 << "09:15" << "" << "late" << "plain" << false << -1;
        // The clock lags 30 s behind the board: the board's fetch time counts.
        QTest::newRow("clock behind fetch") << departure(K::bus, true, 150) << -30 << "2" << " min" << "plain" << "plain" << false << -1;
    }
    void pill() {
        QFETCH(Departure, departure);
        QFETCH(int, refOffset);
        QFETCH(QString, text);
        QFETCH(QString, unit);
        QFETCH(QString, colour);
        QFETCH(QString, background);
        QFETCH(bool, pulse);
        QFETCH(int, wakeIn);
        // Expected colours come from the same scheme that is passed to decide(), so the rows can
        // name roles instead of colour values.
        const ColorScheme scheme = ColorScheme::build(false);
        const PillState s = CountdownPill::decide(departure, kNow.addSecs(refOffset), scheme);
        QCOMPARE(s.text, text);
        QCOMPARE(s.unit, unit);
        const QColor expectedText = colour == "late"   ? QColor::fromRgba(CountdownPill::kLate)
                                    : colour == "soon" ? QColor::fromRgba(CountdownPill::kSoon)
                                                       : scheme.onSurface;
        QCOMPARE(s.textColor, expectedText);
        // The soon background is the text colour at 12 % opacity, not a colour of its own.
        QColor soonTint = QColor::fromRgba(CountdownPill::kSoon);
        soonTint.setAlphaF(0.12f);
        const QColor expectedBg = background == "none" ? QColor(Qt::transparent)
                                  : background == "soon" ? soonTint
                                                         : scheme.surfaceContainerHigh;
        QCOMPARE(s.background, expectedBg);
        QCOMPARE(s.pulse, pulse);
        // Scheduled departures are marked twice, by a dashed outline and by a tooltip; live ones
        // have neither.
        QCOMPARE(s.dashed, !departure.realtime);
        QCOMPARE(s.tooltip.isEmpty(), departure.realtime);
        // Two unset QDateTime values compare equal, so -1 checks that no wake is requested.
        QCOMPARE(s.wake, wakeIn < 0 ? QDateTime() : kNow.addSecs(wakeIn));
    }

    void pillTextsInEnglish() {
        useLanguage(QStringLiteral("en"));
        const ColorScheme scheme = ColorScheme::build(true);
        const PillState now = CountdownPill::decide(departure(LineKind::bus, false, 10), kNow, scheme);
        QCOMPARE(now.text, QStringLiteral("now"));
        QCOMPARE(now.tooltip, QStringLiteral("Scheduled time, no real-time data"));
        QCOMPARE(now.textColor, scheme.onSurface);
    }

    // The pill asks the clock for one extra tick when the metro train turns "here".
    void pillWakesTheClock() {
        ScopedVirtualClock time(kNow);
        Clock clock;
        QSignalSpy ticks(&clock, &Clock::ticked);
        CountdownPillModel model;
        model.setClock(&clock);
        model.setNow(clock.now());
        // The arrival moment is 45 - 35 = 10 s after kNow. Setting the departure must book the
        // extra tick with the clock given before.
        model.setDeparture(departure(LineKind::metro, true, 45));
        QCOMPARE(model.text(), QStringLiteral("<1"));
        // One millisecond short of the wake: no tick yet, so the next one can only come from the
        // pill's request.
        time.clock.advance(9999);
        QCOMPARE(ticks.count(), 0);
        time.clock.advance(1);
        QCOMPARE(ticks.count(), 1);
        // In this test the model learns the time through setNow, so the tick alone would not
        // change its text.
        model.setNow(clock.now());
        QVERIFY(model.isNow());
        QVERIFY(model.pulse());
    }

    void shownDepartures_data() {
        QTest::addColumn<QList<int>>("secsAhead");
        QTest::addColumn<int>("next");  // secs ahead of the next shown; 9999 none
        QTest::addColumn<QString>("following");
        // A departure stays until 30 s after its time. At most three are shown and the first is
        // the main one, so 900 s is left out here and only 7 and 10 follow; once the first is
        // dropped in the next row, 900 s moves up as 15.
        QTest::newRow("30 s past still shown") << QList<int>{-30, 420, 600, 900} << -30 << "7 · 10";
        QTest::newRow("31 s past dropped") << QList<int>{-31, 420, 600, 900} << 420 << "10 · 15";
        // The following times switch to the time of day at 60 minutes, just like the pill.
        QTest::newRow("59 and 60 min") << QList<int>{60, 59 * 60, 3600} << 60 << "59 · 09:00";
        QTest::newRow("one only") << QList<int>{300} << 300 << "";
        QTest::newRow("all gone") << QList<int>{-3600, -40} << 9999 << "";
    }
    void shownDepartures() {
        QFETCH(QList<int>, secsAhead);
        QFETCH(int, next);
        QFETCH(QString, following);
        QList<Departure> list;
        for (int s : secsAhead) list << departure(LineKind::bus, false, s);
        const LineDeparturesView g = group(list);
        const QList<Departure> shown = DepartureRow::shown(*g.data(), kNow);
        // 9999 stands for an empty result; it is not among the offsets used in the rows.
        QCOMPARE(shown.isEmpty(), next == 9999);
        if (!shown.isEmpty()) QCOMPARE(shown.first().planned, kNow.addSecs(next));
        QVERIFY(shown.size() <= 3);
        QCOMPARE(DepartureRow::following(shown, kNow), following);
    }

    // The clock lags behind the board's newest fetch: the fetch time is the reference.
    void referenceIsNewestFetch() {
        Departure a = departure(LineKind::bus, true, 300);
        Departure b = departure(LineKind::bus, true, 600);
        b.fetchedAt = kNow.addSecs(20);
        const LineDeparturesView g = group({a, b});
        // The reference is the latest of the clock and all fetch times: here b's fetch at +20 s,
        // below the clock at +40 s.
        QCOMPARE(DepartureRow::reference(*g.data(), kNow.addSecs(-5)), kNow.addSecs(20));
        QCOMPARE(DepartureRow::reference(*g.data(), kNow.addSecs(40)), kNow.addSecs(40));
    }

    // Taps reach the navigator only with a station id, and the ride only with a departure.
    void taps() {
        ScopedVirtualClock time(kNow);
        Clock clock;
        Navigator* nav = Navigator::instance();
        QSignalSpy lines(nav, &Navigator::lineRequested);
        QSignalSpy rides(nav, &Navigator::journeyRequested);

        DepartureRowModel row;
        row.setClock(&clock);
        // Live with one minute of delay, so planned (+240 s) and real (+300 s) differ and a swap
        // in the signal would show.
        const Departure next = departure(LineKind::bus, true, 300, 1);
        row.setGroup(group({next}));
        QVERIFY(!row.badgeTappable());
        QVERIFY(!row.rowTappable());
        // Called directly although nothing is tappable: the model itself must hold the signals
        // back, not just the view.
        row.openLine();
        row.openRide();
        QCOMPARE(lines.count() + rides.count(), 0);

        row.setDiva(4939);
        QVERIFY(row.rowTappable());
        row.openLine();
        QCOMPARE(lines.count(), 1);
        // The line request carries the group's direction, the ride request below the departure's
        // own.
        QCOMPARE(lines.first(), QVariantList({"13A", "Hauptbahnhof", 4939}));
        row.openRide();
        QCOMPARE(rides.count(), 1);
        QCOMPARE(rides.first(), QVariantList({4939, "13A", next.planned, "Leopoldau", next.real}));

        // Once every departure is more than 30 s gone, the row shows none and opens no ride.
        time.clock.advance(345 * 1000);  // the tick at 345 s: 45 s past
        QVERIFY(!row.hasNext());
        QCOMPARE(row.emptyText(), QStringLiteral("keine Abfahrten"));
        QVERIFY(!row.rowTappable());
        // The station id is still set, so the missing departure alone blocks the ride.
        row.openRide();
        QCOMPARE(rides.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDepartureRow)
#include "test_departure_row.moc"
