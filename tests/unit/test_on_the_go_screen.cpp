// The on-the-go page's model over real stores and a fake operator server: the stations it
// watches as the user walks, the hurry switch, the card lists with and without a
// destination, the announcements of new options, the card texts and the destination rules.
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include "api/http.h"
#include "api/realtime_api.h"
#include "data/station_repository.h"
#include "fake_position_source.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "live_services.h"
#include "monitor_answers.h"
#include "screens/go/on_the_go_model.h"
#include "services/app_lifecycle.h"
#include "services/clock.h"
#include "services/departure_service.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "services/monitor_feed.h"
#include "services/preference_store.h"
#include "task_outcome.h"
#include "virtual_clock.h"
#include "wait.h"
#include "widgets/haptics.h"
#include "widgets/snack_host.h"

namespace {

const QDateTime kStart(QDate(2026, 12, 15), QTime(8, 0));
const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
constexpr double kLat = 48.2, kLon = 16.37;
constexpr double kMetrePerDegLat = 111195.0;

// Alpha at the user, Gamma 500 m north, Delta 555 m west, Beta 704 m east (inside only the
// hurry radius); Ferne and Ziel kilometres east, on the routes of U1 to U3.
std::shared_ptr<const StationRepository> repository() {
    const QByteArray json = R"({
      "generated": "test",
      "lines": {"U1": ["metro", "E20A16", "FFFFFF"], "U2": ["metro", "A762A3", "FFFFFF"],
                "U3": ["metro", "EE7D00", "FFFFFF"], "S7": ["sbahn", "0089C4", "FFFFFF"],
                "5": ["tram", "C00808", "FFFFFF"]},
      "stations": [[1, "Alpha", 48.2, 16.37, ["U1"]], [2, "Beta", 48.2, 16.3795, ["5"]],
                   [3, "Gamma", 48.2045, 16.37, ["5"]], [4, "Delta", 48.2, 16.3625, ["5"]],
                   [10, "Ferne", 48.2, 16.43, ["U1"]], [11, "Ziel", 48.2, 16.45, ["U1"]]],
      "routes": {"U1": [["Ziel", [1, 10, 11]]], "U2": [["Ziel", [1, 10, 11]]], "U3": [["Ziel", [1, 10, 11]]]}
    })";
    return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, nullptr);
}

MonitorLine line(const QString& name, const QString& towards, const QString& type, int minutes) {
    return {name, towards, QStringLiteral("H"), type, {{minutes, {}, {}, std::nullopt}}};
}

QList<MonitorLine> buses(int n, int minutes = 5) {
    QList<MonitorLine> out;
    for (int i = 1; i <= n; ++i) out << line(QStringLiteral("%1A").arg(i), QStringLiteral("West"), QStringLiteral("ptBusCity"), minutes);
    return out;
}

QList<MonitorLine> metros(int minutes = 5) {
    return {line("U1", "Ziel", "ptMetro", minutes), line("U2", "Ziel", "ptMetro", minutes),
            line("U3", "Ziel", "ptMetro", minutes)};
}

QStringList lineNames(const QVariantList& cards) {
    QStringList out;
    for (const QVariant& c : cards) out << c.toMap().value("line").toString();
    return out;
}

}  // namespace

class TestOnTheGoScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<LiveServices> m_live;
    std::unique_ptr<Clock> m_clock;
    std::shared_ptr<const StationRepository> m_repo = repository();
    QList<MonitorLine> m_alpha;  // what station 1's board holds

    VirtualClock& time() { return m_live->clock(); }

    std::unique_ptr<OnTheGoModel> model() {
        auto m = std::make_unique<OnTheGoModel>();
        m->start({m_live->departures(), m_live->favorites(), m_live->location(), m_clock.get(), m_repo});
        time().advance(0);  // after the first frame
        return m;
    }
    void fix(double lat, double lon) {
        m_live->source()->deliver(lat, lon);
        time().advance(0);
    }
    void startFix() {
        auto run = TaskTest::start(m_live->location()->start());
        fix(kLat, kLon);
        QVERIFY(m_live->location()->hasFix());
    }
    void load(OnTheGoModel& m) {
        TaskTest::run(m.feed()->refresh(true));
        time().advance(0);
    }
    int polls() { return m_live->monitorPolls(); }
    double distanceOf(const OnTheGoModel& m, int diva) {
        for (const NearbyStation& n : m.watched())
            if (n.station.diva == diva) return n.distance;
        return -1;
    }

private slots:
    void init() {
        useLanguage(QStringLiteral("en"));
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        m_live = std::make_unique<LiveServices>(kStart);
        QVERIFY(m_live->start());
        m_alpha = buses(2);
        m_live->server().setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kMonitor) return std::nullopt;
            QList<MonitorBoard> list;
            for (const QString& v : r.values(QStringLiteral("diva")))
                list.append({v, v == QLatin1String("1") ? m_alpha : QList<MonitorLine>{}});
            return FakeResponse::json(monitorAnswer(list));
        });
        m_clock = std::make_unique<Clock>();
        Haptics::instance()->clearRecorded();
    }
    void cleanup() {
        SnackHost::instance()->dismiss();
        m_clock.reset();
        m_live.reset();
        useLanguage(QStringLiteral("de"));
    }

    // Between the first fix and the first boards the page shows its loading view, not a
    // header over nothing; it stays down once a load has come, and a later load does not
    // bring it back.
    void theFirstBoardsAreAwaited() {
        auto holding = std::make_shared<bool>(true);
        m_live->server().setHandler([this, holding](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kMonitor) return std::nullopt;
            if (*holding) return FakeResponse::hold();
            return FakeResponse::json(monitorAnswer({{QStringLiteral("1"), m_alpha}}));
        });
        auto m = model();
        QVERIFY(!m->waiting());  // no fix: the location banner speaks
        startFix();
        QVERIFY(waitFor([&] { return m_live->server().heldCount() == 1; }));
        QVERIFY(m->waiting());
        QVERIFY(!m->emptyBanner().value("shown").toBool());
        QCOMPARE(m->texts().value("loading").toString(), QStringLiteral("Loading departures …"));
        *holding = false;
        m_live->server().releaseHeld(FakeResponse::json(monitorAnswer({{QStringLiteral("1"), m_alpha}})));
        QVERIFY(waitFor([&] { return !m->waiting(); }));
        QVERIFY(!m->optionCards().isEmpty());
        time().advance(OnTheGoModel::kInterval);
        QVERIFY(!m->waiting());
    }

    // Walking re-queries the stations only after 30 m; nothing without a live fix.
    void stationsFollowMovesOf30Metres() {
        auto m = model();
        QVERIFY(m->watched().isEmpty());
        QVERIFY(m->locationBanner().value("shown").toBool());
        startFix();
        QCOMPARE(m->watched().size(), 3);  // Alpha, Gamma, Delta within 600 m
        QCOMPARE(m->feed()->stations(), QList<int>({1, 3, 4}));
        QVERIFY(!m->locationBanner().value("shown").toBool());

        // Single fixes, which the position stream's own 40 m filter does not hold back.
        const auto fixOnce = [this](double metresNorth) {
            m_live->answer = FakePositionSource::at(kLat + metresNorth / kMetrePerDegLat, kLon);
            TaskTest::run(m_live->location()->start());
            time().advance(0);
        };
        fixOnce(29);
        QCOMPARE(distanceOf(*m, 1), 0.0);  // not queried again
        fixOnce(30.05);
        QVERIFY(qAbs(distanceOf(*m, 1) - 30.05) < 0.5);
    }

    // With two stations or fewer in range the five nearest are watched, whatever the distance.
    void fewStationsInRangeWatchTheFiveNearest() {
        auto m = model();
        auto run = TaskTest::start(m_live->location()->start());
        fix(kLat, 16.3585);  // only Delta within 600 m
        QCOMPARE(m->watched().size(), 5);
        QCOMPARE(m->watched().first().station.diva, 4);
    }

    // The hurry switch re-queries at once with the wider radius and the faster pace.
    void hurryWidensTheRadiusWithoutMoving() {
        auto m = model();
        startFix();
        QVERIFY(m->footnote().contains("80 m/min"));
        QCOMPARE(m->watched().size(), 3);
        m->toggleHurry();
        QVERIFY(m->fast());
        QCOMPARE(m->feed()->stations(), QList<int>({1, 3, 4, 2}));  // Beta at 704 m joins
        QVERIFY(m->footnote().contains("100 m/min"));
        m->toggleHurry();
        QCOMPARE(m->watched().size(), 3);
    }

    // 15 options give 12 cards; with a destination only the helpful ones, and 6 of the
    // others under "Also nearby".
    void cardListsWithAndWithoutADestination() {
        m_alpha = buses(15);
        auto m = model();
        startFix();
        load(*m);
        QCOMPARE(m->shownOptions().size(), 15);
        QCOMPARE(m->optionCards().size(), 12);
        QVERIFY(m->alsoNearbyCards().isEmpty());
        QCOMPARE(m->sectionTitle(), QStringLiteral("Leaving soon near you"));
        QVERIFY(!m->emptyBanner().value("shown").toBool());
        QVERIFY(m->liveText().startsWith("Live · "));

        m_alpha = metros() + buses(8);
        m_live->favorites()->addFavorite(11);
        load(*m);
        const QVariantList chips = m->chips();
        QCOMPARE(chips.size(), 3);  // "Set home", Ziel, "Search"
        QCOMPARE(chips.at(1).toMap().value("label").toString(), QStringLiteral("Ziel"));
        m->chooseChip(1);
        QVERIFY(m->hasGoal());
        QCOMPARE(lineNames(m->optionCards()), QStringList({"U1", "U2", "U3"}));
        QCOMPARE(m->alsoNearbyCards().size(), 6);
        QCOMPARE(m->sectionTitle(), QStringLiteral("Gets you to your destination faster"));
        QVERIFY(m->footnote().contains("ride times roughly from the line route"));
        QVERIFY(m->optionCards().first().toMap().value("help").toString().startsWith("To Ziel (2 stations) · arrive ~"));
        QCOMPARE(m->optionCards().first().toMap().value("destinationDiva").toInt(), 11);
        QVERIFY(m->goalCard().value("walk").toString().contains(" on foot · arrive "));

        // Nothing helps: walking is fastest, the others still listed.
        m_alpha = buses(2);
        load(*m);
        QVERIFY(m->optionCards().isEmpty());
        QCOMPARE(m->emptyBanner().value("title").toString(), QStringLiteral("Walking is fastest right now"));
        QCOMPARE(m->alsoNearbyCards().size(), 2);

        m->clearGoal();
        QVERIFY(!m->hasGoal());
        QCOMPARE(m->optionCards().size(), 2);
    }

    // The first batch is silent; a later new option gives one medium impulse; a new
    // destination starts silent again and removing it announces nothing already known.
    void newOptionsAreAnnouncedOnce() {
        auto m = model();
        startFix();
        load(*m);
        QCoreApplication::processEvents();
        QVERIFY(Haptics::instance()->recorded().isEmpty());

        m_alpha = buses(3);
        load(*m);
        QCoreApplication::processEvents();
        QCOMPARE(Haptics::instance()->recorded(), QList<Haptics::Kind>{Haptics::Kind::MediumImpact});
        load(*m);
        QCoreApplication::processEvents();
        QCOMPARE(Haptics::instance()->recorded().size(), 1);

        Haptics::instance()->clearRecorded();
        m_live->favorites()->addFavorite(11);
        m->chooseChip(1);  // Ziel: the set starts again
        m_alpha = metros();
        load(*m);
        QCoreApplication::processEvents();
        QVERIFY(Haptics::instance()->recorded().isEmpty());
        m->clearGoal();  // the metros were announced with the destination
        QCoreApplication::processEvents();
        QVERIFY(Haptics::instance()->recorded().isEmpty());
    }

    // Options are chosen, and their cards count, at one time, never before the boards' fetch:
    // fetched ten seconds after the clock's last tick, a departure 55 s after the fetch is
    // tight and amber, though it would have had 65 s of slack at the tick.
    void optionsAndCardsShareTheTimeOfTheData() {
        m_alpha = {{QStringLiteral("5"), QStringLiteral("West"), QStringLiteral("H"), QStringLiteral("ptTram"),
                    {{std::nullopt, kStart.addSecs(65), kStart.addSecs(65), std::nullopt}}}};
        auto m = model();
        startFix();
        time().advance(10'000);
        QCOMPARE(m_clock->now(), kStart);
        load(*m);
        QCOMPARE(m->now(), kStart.addSecs(10));
        QCOMPARE(m->shownOptions().size(), 1);
        QCOMPARE(m->shownOptions().first().slack.count(), 55);
        const QVariantMap card = m->optionCards().first().toMap();
        QCOMPARE(card.value("tight").toString(), QStringLiteral("tight – walk fast"));
        QCOMPARE(card.value("color").toString(), QStringLiteral("#B45309"));
        QVERIFY(card.value("now").toBool());  // under a minute from the fetch

        // A recompute over the same data signals nothing on the cards.
        QSignalSpy changes(m->optionRows(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(m->optionRows(), &QAbstractItemModel::rowsInserted);
        m_live->favorites()->addFavorite(11);
        QCOMPARE(m->chips().size(), 3);
        QCOMPARE(changes.count() + inserted.count(), 0);
    }

    void cardTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("seconds");   // to the departure
        QTest::addColumn<int>("slack");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<bool>("pulse");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("tight");
        // A live metro 50 s away is not "now" yet.
        QTest::newRow("under a minute, metro, German") << "de" << int(LineKind::metro) << 50 << 30 << "<1" << true
                                                       << "#B45309" << "ab Alpha · 1 min zu Fuß · Steig 2"
                                                       << "knapp – zügig gehen";
        QTest::newRow("tram in 2 min, German") << "de" << int(LineKind::tram) << 130 << 90 << "2" << true
                                               << "#0B7F52" << "ab Alpha · 1 min zu Fuß · Steig 2" << "";
        QTest::newRow("2 min pulses, S-Bahn, German") << "de" << int(LineKind::sbahn) << 150 << 90 << "2" << true
                                                      << "#0B7F52" << "ab Alpha · 1 min zu Fuß · Gleis 2" << "";
        QTest::newRow("3 min does not, tram, English") << "en" << int(LineKind::tram) << 200 << 120 << "3" << false
                                                       << "#0B7F52" << "from Alpha · 1 min walk · Platform 2" << "";
        QTest::newRow("S-Bahn, English") << "en" << int(LineKind::sbahn) << 600 << 60 << "10" << false << "#0B7F52"
                                         << "from Alpha · 1 min walk · Platform 2" << "";
    }
    void cardTexts() {
        QFETCH(QString, language);
        QFETCH(int, kind);
        QFETCH(int, seconds);
        QFETCH(int, slack);
        QFETCH(QString, minutes);
        QFETCH(bool, pulse);
        QFETCH(QString, color);
        QFETCH(QString, detail);
        QFETCH(QString, tight);
        useLanguage(language);
        auto group = std::make_shared<LineDepartures>();
        group->line = QStringLiteral("X");
        group->towards = QStringLiteral("Ende");
        group->kind = LineKind(kind);
        group->platform = QStringLiteral("2");
        GoOption o;
        o.station = *m_repo->byDiva(1);
        o.walk = std::chrono::seconds(40);
        o.line = group;
        o.departure.kind = LineKind(kind);
        o.departure.planned = kStart.addSecs(seconds);
        o.departure.real = o.departure.planned;
        o.departure.realtime = true;
        o.slack = std::chrono::seconds(slack);
        const QVariantMap card = OnTheGoModel::card(o, kStart);
        QCOMPARE(card.value("minutes").toString(), minutes);
        QCOMPARE(card.value("pulse").toBool(), pulse);
        QCOMPARE(card.value("color").toString(), color);
        QCOMPARE(card.value("detail").toString(), detail);
        QCOMPARE(card.value("tight").toString(), tight);
        QVERIFY(!card.value("destinationDiva").isValid());
    }

    // A place without coordinates is refused; the earlier destination stays.
    void pickedPlaceWithoutCoordinatesIsRefused() {
        auto m = model();
        m_live->favorites()->addFavorite(11);
        m->chooseChip(1);
        QCOMPARE(m->goalPlace()->name(), QStringLiteral("Ziel"));
        m->setPicker([](QQuickItem*) -> QCoro::Task<std::optional<Place>> {
            co_return Place(PlaceType::address, QStringLiteral("Irgendwo 1"));
        });
        TaskTest::run(m->chooseGoal(nullptr));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("This place has no coordinates – please choose a station."));
        QCOMPARE(m->goalPlace()->name(), QStringLiteral("Ziel"));

        m->setPicker([](QQuickItem*) -> QCoro::Task<std::optional<Place>> { co_return std::nullopt; });
        SnackHost::instance()->dismiss();
        TaskTest::run(m->chooseGoal(nullptr));  // dismissed: nothing
        QVERIFY(!SnackHost::instance()->shown());
        QCOMPARE(m->goalPlace()->name(), QStringLiteral("Ziel"));
    }

    // "Set home" saves the home; the chip then reads "Home" and the destination stays unset.
    void setHomeDoesNotSetTheDestination() {
        useLanguage(QStringLiteral("de"));
        auto m = model();
        QCOMPARE(m->chips().first().toMap().value("action").toString(), QStringLiteral("setHome"));
        QCOMPARE(m->chips().first().toMap().value("label").toString(), QStringLiteral("Zuhause festlegen"));
        m_live->favorites()->setHome(Place::station(3, QStringLiteral("Gamma"), 48.2045, 16.37));  // saved by the picker
        QVERIFY(m_live->favorites()->home());
        QCOMPARE(m->chips().first().toMap().value("label").toString(), QStringLiteral("Zuhause"));
        QVERIFY(!m->hasGoal());
    }

    // Covered by another page the feed stops; uncovered it asks again.
    void noPollingWhileCovered() {
        auto m = model();
        startFix();
        load(*m);
        m->setShown(false);
        const int before = polls();
        time().advance(35'000);
        QCOMPARE(polls(), before);
        m->setShown(true);
        time().advance(11'000);
        QVERIFY(polls() > before);
    }
};

QTEST_GUILESS_MAIN(TestOnTheGoScreen)
#include "test_on_the_go_screen.moc"
