// On-the-go options: what can be caught on foot, and the exit that saves time.
#include <QJsonDocument>
#include <QtTest>

#include "data/station_repository.h"
#include "services/on_the_go.h"

using std::chrono::seconds;

namespace {

const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 0));

// Five tram stops along one parallel, about 740 m apart; line 5 runs east over all of them.
std::shared_ptr<const StationRepository> corridor() {
    const QByteArray json = R"({
      "generated": "test",
      "lines": {"5": ["tram", "C00808", "FFFFFF"], "13A": ["bus", "0A295D", "FFFFFF"]},
      "stations": [[1, "West", 48.2, 16.30, ["5"]], [2, "Two", 48.2, 16.31, ["5"]],
                   [3, "Three", 48.2, 16.32, ["5"]], [4, "Four", 48.2, 16.33, ["5"]],
                   [5, "East", 48.2, 16.34, ["5", "13A"]]],
      "routes": {"5": [["East", [1, 2, 3, 4, 5]], ["West", [5, 4, 3, 2, 1]]]}
    })";
    return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, nullptr);
}

LineDeparturesPtr line(const QString& name, const QString& towards, LineKind kind, const QList<int>& secondsFromNow) {
    auto l = std::make_shared<LineDepartures>();
    l->line = name;
    l->towards = towards;
    l->kind = kind;
    for (int s : secondsFromNow) {
        Departure d;
        d.line = name;
        d.towards = towards;
        d.kind = kind;
        d.planned = kNow.addSecs(s);
        l->departures.append(d);
    }
    return l;
}

StationMonitorPtr board(const QList<LineDeparturesPtr>& lines) {
    auto b = std::make_shared<StationMonitor>();
    b->lines = lines;
    b->fetchedAt = kNow;
    return b;
}

NearbyStation near(const StationRepository& repo, int diva, double metres) {
    return NearbyStation{*repo.byDiva(diva), metres};
}

}  // namespace

class TestOnTheGo : public QObject {
    Q_OBJECT
private slots:
    void walkTimes() {
        QCOMPARE(OnTheGo::walkTime(false, 400), seconds(390));
        QCOMPARE(OnTheGo::walkTime(true, 400), seconds(312));
        GoOption o;
        o.walk = seconds(390);
        QCOMPARE(o.walkMinutes(), 7);
        o.walk = seconds(0);
        QCOMPARE(o.walkMinutes(), 1);
        QCOMPARE(OnTheGo::perStop(LineKind::wlb), 2.5);
        QCOMPARE(OnTheGo::perStop(LineKind::night), 1.4);
    }

    void catchableThreshold_data() {
        QTest::addColumn<int>("offset");  // departure relative to the arrival at the stop, s
        QTest::addColumn<bool>("offered");
        QTest::newRow("15 s before arrival") << -15 << true;
        QTest::newRow("20 s before arrival") << -20 << true;
        QTest::newRow("25 s before arrival") << -25 << false;
        QTest::newRow("21 min from now") << 21 * 60 - 390 << false;
    }
    void catchableThreshold() {
        QFETCH(int, offset);
        QFETCH(bool, offered);
        const auto repo = corridor();
        // 400 m: a walk of 390 s.
        const QHash<int, StationMonitorPtr> boards{{1, board({line("5", "East", LineKind::tram, {390 + offset})})}};
        const auto options = OnTheGo::options({near(*repo, 1, 400)}, boards, std::nullopt, std::nullopt, false, kNow, *repo);
        QCOMPARE(options.size(), offered ? 1 : 0);
        if (offered) {
            QCOMPARE(options[0].slack, seconds(offset));
            QVERIFY(options[0].tight());
            QCOMPARE(options[0].key(), QStringLiteral("1|5|East"));
        }
    }

    void firstCatchableDepartureOfEachLine() {
        const auto repo = corridor();
        const QHash<int, StationMonitorPtr> boards{
            {1, board({line("5", "East", LineKind::tram, {60, 500, 900}), line("5", "West", LineKind::tram, {100})})},
            {2, board({line("5", "East", LineKind::tram, {300})})}};
        // 200 m is a walk of 195 s: the East tram at 60 s is gone, the one at 500 s is caught;
        // the West tram at 100 s is gone too. At 800 m (780 s) the tram at 300 s is gone;
        // station 3 has no board at all.
        const auto options = OnTheGo::options({near(*repo, 1, 200), near(*repo, 2, 800), near(*repo, 3, 50)},
                                              boards, std::nullopt, std::nullopt, false, kNow, *repo);
        QCOMPARE(options.size(), 1);
        QCOMPARE(options[0].departure.planned, kNow.addSecs(500));
        QCOMPARE(options[0].slack, seconds(500 - 195));
        QVERIFY(!options[0].tight());
    }

    void exitHelpOrdersHelpedFirst() {
        const auto repo = corridor();
        // We stand at West; the destination is next to East, 4 stops on.
        const LatLon own{48.2, 16.30};
        const LatLon destination{48.2, 16.3405};
        const QHash<int, StationMonitorPtr> boards{
            {1, board({line("5", "East", LineKind::tram, {120}), line("13A", "Somewhere", LineKind::bus, {90})})}};
        const auto options = OnTheGo::options({near(*repo, 1, 50)}, boards, destination, own, false, kNow, *repo);
        QCOMPARE(options.size(), 2);
        QVERIFY(options[0].help);
        QCOMPARE(options[0].line->line, QStringLiteral("5"));
        QCOMPARE(options[0].help->exit.diva, 5);
        QCOMPARE(options[0].help->stops, 4);
        QVERIFY(options[0].help->savedMinutes >= 2);
        // 13A has no route: no help, listed after the helped option although it leaves earlier.
        QVERIFY(!options[1].help);
    }

    void exitSavingOneMinuteGivesNoHelp() {
        const auto repo = corridor();
        // The destination is at station Two, 740 m away: walking takes about 12 min, riding one
        // stop leaves at +9 min and takes 96 s: 85 s saved, one whole minute only.
        const LatLon own{48.2, 16.30};
        const LatLon destination{48.2, 16.31};
        const QHash<int, StationMonitorPtr> boards{{1, board({line("5", "East", LineKind::tram, {540})})}};
        const auto options = OnTheGo::options({near(*repo, 1, 10)}, boards, destination, own, false, kNow, *repo);
        QCOMPARE(options.size(), 1);
        QVERIFY(!options[0].help);
    }
};

QTEST_GUILESS_MAIN(TestOnTheGo)
#include "test_on_the_go.moc"
