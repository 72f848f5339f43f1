// The nearby tab's model over real services and the fake operator server: the 60 m rule,
// the locating state, the banners, the chip strip, the split into the main list and "More
// stations", the error view, polling that follows the tab and the page stack, the card on one
// time base with its wake-up, and a tab that goes while a fix is still awaited.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

#include "api/http.h"
#include "api/realtime_api.h"
#include "data/station_repository.h"
#include "fake_position_source.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "live_services.h"
#include "monitor_answers.h"
#include "screens/nearby/nearby_screen.h"
#include "services/app_lifecycle.h"
#include "services/clock.h"
#include "services/departure_service.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "services/monitor_feed.h"
#include "services/preference_store.h"
#include "services/shell_controller.h"
#include "task_outcome.h"
#include "virtual_clock.h"
#include "wait.h"
#include "widgets/navigator.h"

namespace {

const QDateTime kStart(QDate(2026, 12, 15), QTime(8, 0));
const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
const QString kTraffic = QStringLiteral("/ogd_realtime/trafficInfoList");
constexpr double kLat = 48.2, kLon = 16.37;

double northOf(double metres) { return kLat + metres / 6371000.0 * 180.0 / M_PI; }

// Seventeen stations on a line through the origin, 44 m apart and 10 m off (all distances
// differ): ids 100 + k for k = -8 … 8. Station 100 (10 m away) is served by U1, the rest by
// 13A. Station 500 lies far away; 999 is unknown.
std::shared_ptr<const StationRepository> repository() {
    QJsonArray stations;
    for (int k = -8; k <= 8; ++k)
        stations.append(QJsonArray{100 + k, QStringLiteral("S%1").arg(100 + k), northOf(44.0 * k + 10), kLon,
                                   QJsonArray{k == 0 ? "U1" : "13A"}});
    stations.append(QJsonArray{500, "Far", 48.3, 16.5, QJsonArray{"U6"}});
    const QJsonObject root{{"generated", "test"},
                           {"lines", QJsonObject{{"U1", QJsonArray{"metro", "E20A16", "FFFFFF"}},
                                                 {"13A", QJsonArray{"bus", "0A295D", "FFFFFF"}},
                                                 {"U6", QJsonArray{"metro", "A4642C", "FFFFFF"}}}},
                           {"stations", stations},
                           {"routes", QJsonObject{}}};
    return StationRepository::assemble(root, std::nullopt, nullptr);
}

QByteArray majors(const QList<QStringList>& lines, const QString& start = {}) {
    QJsonArray infos;
    int n = 0;
    for (const QStringList& l : lines) {
        ++n;
        QJsonObject info{{"name", QStringLiteral("ma_%1").arg(n)},
                         {"refTrafficInfoCategoryId", 2},
                         {"title", QStringLiteral("Störung %1").arg(n)},
                         {"relatedLines", QJsonArray::fromStringList(l)}};
        if (!start.isEmpty()) info.insert("time", QJsonObject{{"start", start}});
        infos.append(info);
    }
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", infos}}}}).toJson(QJsonDocument::Compact);
}

QList<int> ids(const QList<NearbyTab::Entry>& entries) {
    QList<int> out;
    for (const NearbyTab::Entry& e : entries) out << e.nearby.station.diva;
    return out;
}

}  // namespace

class TestNearbyTab : public QObject {
    Q_OBJECT
    std::unique_ptr<LiveServices> m_live;
    std::unique_ptr<DisruptionStore> m_disruptions;
    std::unique_ptr<ShellController> m_shell;
    std::unique_ptr<Clock> m_ticks;
    std::shared_ptr<const StationRepository> m_repo = repository();
    // Station id → minutes of its 13A departures; stations not listed get one in 4 min, an
    // empty list gives a line without departures.
    QHash<int, QList<int>> m_boards;
    bool m_failing = false;

    VirtualClock& clock() { return m_live->clock(); }

    std::unique_ptr<NearbyTabModel> model() {
        auto m = std::make_unique<NearbyTabModel>();
        m->setServices({m_live->location(), m_live->departures(), m_live->favorites(), m_disruptions.get(), m_shell.get(),
                        m_ticks.get(), m_repo});
        QCoreApplication::processEvents();  // the first location pass
        return m;
    }
    // A live fix from a started service (it then follows the position stream).
    void fix(double lat, double lon) {
        m_live->fix(lat, lon);
        QVERIFY(m_live->location()->hasFix());
    }
    void loaded(NearbyTabModel& m) {
        QVERIFY(waitFor([&] { return !m.feed()->loading() && (m.feed()->updatedAt().isValid() || m.feed()->hasError()); }));
    }
    int polls() { return m_live->monitorPolls(); }
    void withMajors(const QList<QStringList>& lines, const QString& start = {}) {
        m_live->server().serve(kTraffic, FakeResponse::json(majors(lines, start)));
        TaskTest::run(m_disruptions->refresh(false, false));
        QCOMPARE(m_disruptions->major().size(), lines.size());
    }

private slots:
    void init() {
        useLanguage(QStringLiteral("en"));
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        m_live = std::make_unique<LiveServices>(kStart);
        m_boards.clear();
        m_failing = false;
        m_live->server().setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kMonitor) return std::nullopt;
            if (m_failing) return FakeResponse::text(500);
            QList<MonitorBoard> list;
            for (const QString& v : r.values(QStringLiteral("diva"))) {
                MonitorLine bus{QStringLiteral("13A"), QStringLiteral("Hauptbahnhof"), QStringLiteral("H"),
                                QStringLiteral("ptBusCity"), {}};
                const QList<int> minutes = m_boards.value(v.toInt(), {4});
                for (int min : minutes) {
                    MonitorDeparture d;
                    d.planned = kStart.addSecs(min * 60);
                    d.real = d.planned.addSecs(7);
                    d.vehicle = MonitorVehicle{};
                    bus.departures.append(d);
                }
                list.append({v, {bus}});
            }
            return FakeResponse::json(monitorAnswer(list));
        });
        QVERIFY(m_live->start());
        m_disruptions = std::make_unique<DisruptionStore>(m_live->realtime());
        m_shell = std::make_unique<ShellController>(ShellController::Map);
        m_ticks = std::make_unique<Clock>();
    }
    void cleanup() {
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        m_ticks.reset();
        m_shell.reset();
        m_disruptions.reset();
        m_live.reset();
    }

    void moveRule() {
        QVERIFY(NearbyTab::movedEnough(std::nullopt, {kLat, kLon}));
        QVERIFY(!NearbyTab::movedEnough(LatLon{kLat, kLon}, {northOf(59.9), kLon}));
        QVERIFY(NearbyTab::movedEnough(LatLon{kLat, kLon}, {northOf(60.01), kLon}));
    }

    // 59 m leaves the list, the feed's set and the request log alone; 60 m reloads.
    void movesBelow60MetresChangeNothing() {
        fix(kLat, kLon);
        auto m = model();
        QCOMPARE(m->nearby().size(), NearbyTab::kListed);
        QCOMPARE(m->nearby().first().station.diva, 100);
        QCOMPARE(m->feed()->stations(), NearbyTab::watched(m->nearby()));
        QCOMPARE(m->feed()->stations().size(), NearbyTab::kWatched);
        loaded(*m);
        const int before = polls();
        const QList<NearbyStation> was = m->nearby();
        const QList<int> watched = m->feed()->stations();

        m_live->source()->deliver(northOf(59), kLon);
        clock().advance(0);
        QCOMPARE(m_live->location()->lat(), northOf(59));
        QCOMPARE(m->lastPos()->lat, kLat);
        QCOMPARE(m->nearby().first().distance, was.first().distance);
        QCOMPARE(m->feed()->stations(), watched);
        QCOMPARE(polls(), before);

        // 60.5 m south of the last reload (and far enough from the 59 m fix for the stream).
        m_live->source()->deliver(northOf(-60.5), kLon);
        clock().advance(0);
        QCOMPARE(m->lastPos()->lat, northOf(-60.5));
        QCOMPARE(m->nearby().first().station.diva, 98);
        QCOMPARE(m->feed()->stations(), NearbyTab::watched(m->nearby()));
        QVERIFY(m->feed()->stations() != watched);
        QTRY_COMPARE(polls(), before + 1);
    }

    // While the first fix is awaited nothing moves and the list shows the locating state.
    void locatingWithoutAFix() {
        auto run = TaskTest::start(m_live->location()->start());
        QCOMPARE(m_live->location()->status(), LocationStatus::loading);
        auto m = model();
        QVERIFY(m->nearby().isEmpty());
        QVERIFY(!m->lastPos());
        QVERIFY(m->feed()->stations().isEmpty());
        m->toggleMap();
        QCOMPARE(m->content(), QStringLiteral("locating"));
        QVERIFY(!m->hasCard());
        QCOMPARE(m->pillText(), QStringLiteral("No location"));
        QVERIFY(!m->locationBanner().shown);
        emit m_live->location()->changed();
        QVERIFY(m->nearby().isEmpty());

        m_live->source()->deliver(kLat, kLon);
        clock().advance(0);
        QCOMPARE(m->nearby().size(), NearbyTab::kListed);
        QCOMPARE(m->content(), QStringLiteral("lists"));
        QCOMPARE(m->pillText(), QStringLiteral("S100"));
        QCOMPARE(m->sectionTitle(), QStringLiteral("Near you"));
    }

    void locationBanner_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("aktion");
        QTest::newRow("denied") << int(LocationStatus::denied) << true << "Allow" << "Erlauben";
        QTest::newRow("denied forever") << int(LocationStatus::deniedForever) << true << "Settings" << "Einstellungen";
        QTest::newRow("service off") << int(LocationStatus::serviceDisabled) << true << "Settings" << "Einstellungen";
        QTest::newRow("error") << int(LocationStatus::error) << true << "Settings" << "Einstellungen";
        QTest::newRow("loading") << int(LocationStatus::loading) << false << "" << "";
        QTest::newRow("unknown") << int(LocationStatus::unknown) << false << "" << "";
    }
    void locationBanner() {
        QFETCH(int, status);
        QFETCH(bool, shown);
        QFETCH(QString, action);
        QFETCH(QString, aktion);
        const auto s = LocationStatus(status);
        NearbyTab::Banner b = NearbyTab::locationBanner(s, false, QStringLiteral("the area around Stephansplatz"));
        QCOMPARE(b.shown, shown);
        QCOMPARE(b.action, action);
        QCOMPARE(b.allow, s == LocationStatus::denied);
        if (shown) QCOMPARE(b.title, QStringLiteral("Location unavailable – showing the area around Stephansplatz"));
        QVERIFY(b.subtitle.isEmpty());
        QVERIFY(!NearbyTab::locationBanner(s, true, {}).shown);
        // A desktop without location settings gets no dead button: the banner says what to do.
        const NearbyTab::Banner without = NearbyTab::locationBanner(s, false, {}, false);
        QCOMPARE(without.action, b.allow ? action : QString());
        QCOMPARE(without.subtitle, shown && !b.allow ? QStringLiteral("Turn on location services in this computer's "
                                                                      "settings, then tap “No location”.")
                                                     : QString());
        useLanguage(QStringLiteral("de"));
        QCOMPARE(NearbyTab::locationBanner(s, false, {}).action, aktion);
        if (shown && !b.allow)
            QCOMPARE(NearbyTab::locationBanner(s, false, {}, false).subtitle,
                     QStringLiteral("Schalte die Ortungsdienste in den Einstellungen dieses Computers ein und tippe "
                                    "dann auf „Kein Standort“."));
    }

    // A refused permission: the tab works on the fallback, and "Allow" asks again.
    void deniedOffersAllow() {
        auto m = model();
        m_live->refuse = QGeoPositionInfoSource::AccessError;
        TaskTest::run(m_live->location()->start());
        QCOMPARE(m_live->location()->status(), LocationStatus::denied);
        QCOMPARE(m->nearby().first().distance, haversine(m_repo->byDiva(m->nearby().first().station.diva)->position(),
                                                         m_live->location()->fallbackPosition()));
        QCOMPARE(m->sectionTitle(), QStringLiteral("Stations"));
        QCOMPARE(m->pillText(), QStringLiteral("No location"));
        const NearbyTab::Banner b = m->locationBanner();
        QVERIFY(b.shown);
        QCOMPARE(b.title, QStringLiteral("Location unavailable – showing the area around Stephansplatz"));
        QCOMPARE(b.action, QStringLiteral("Allow"));
        const int asked = m_live->sources();
        m_live->refuse.reset();
        m->locationAction();
        QCOMPARE(m_live->sources(), asked + 1);
        QCOMPARE(m_live->source()->requests, 1);
        m_live->source()->deliver(kLat, kLon);
        clock().advance(0);
        QVERIFY(!m->locationBanner().shown);
        // Without a fix no distances go to the cards; with one they do.
        QVERIFY(m->mainList()->rows().first().distance.has_value() || m->moreList()->rows().first().distance.has_value());
    }

    void disruptionBanner() {
        fix(kLat, kLon);
        withMajors({{"U1"}, {"U6"}, {"13A", "U1"}});  // U6 is not near
        auto m = model();
        NearbyTab::Banner b = m->disruptionBanner();
        QVERIFY(b.shown);
        QCOMPARE(b.title, QStringLiteral("2 disruptions on lines near you"));
        QCOMPARE(b.subtitle, QStringLiteral("U1, 13A/U1"));
        useLanguage(QStringLiteral("de"));
        QCOMPARE(m->disruptionBanner().title, QStringLiteral("2 Störungen auf Linien in deiner Nähe"));
        // The tap selects the disruptions tab.
        m->openDisruptions();
        QCOMPARE(m_shell->index(), int(ShellController::Disruptions));

        // One: its own title.
        Disruption one;
        one.title = QStringLiteral("Weichenstörung");
        b = NearbyTab::disruptionBanner({one});
        QCOMPARE(b.title, QStringLiteral("Weichenstörung"));
        QCOMPARE(b.subtitle, QStringLiteral("Betriebsstörung"));
        one.start = kStart.addSecs(-1800);
        QCOMPARE(NearbyTab::disruptionBanner({one}).subtitle, QStringLiteral("Betriebsstörung · seit 07:30"));
        useLanguage(QStringLiteral("en"));
        QCOMPARE(NearbyTab::disruptionBanner({one}).subtitle, QStringLiteral("Service disruption · since 07:30"));
        QVERIFY(!NearbyTab::disruptionBanner({}).shown);
    }

    // The banner's notices are active at the tab's time (the clock's, never before the
    // boards shown), which the card counts down by, not at the system's time: with the system
    // ten minutes past the clock's last tick, a notice that starts in five minutes is not
    // shown yet, and the next tick shows it.
    void disruptionBannerAtTheTabsTime() {
        fix(kLat, kLon);
        auto m = model();
        loaded(*m);
        clock().setNow(kStart.addSecs(600));  // the clock has not ticked since kStart
        withMajors({{"13A"}}, kStart.addSecs(300).toString("yyyy-MM-ddTHH:mm:ss.zzz+0100"));
        QVERIFY(!m->disruptionBanner().shown);
        QVERIFY(!m->disruptionBannerValue().value("shown").toBool());
        clock().advance(Clock::kTickMs);
        QVERIFY(m->disruptionBanner().shown);
        QCOMPARE(m->disruptionBanner().title, QStringLiteral("Störung 1"));
    }

    void chips() {
        auto m = model();
        QList<NearbyTab::Chip> c = m->chips();
        QCOMPARE(c.size(), 1);
        QCOMPARE(c.first().kind, QStringLiteral("onTheGo"));
        QCOMPARE(c.first().label, QStringLiteral("On the go"));
        // A tick leaves the strip alone (its chips are not built again); the store does not.
        m->toggleMap();
        QSignalSpy strip(m.get(), &NearbyTabModel::chipsChanged);
        const int recomputes = m->recomputes();
        clock().advance(Clock::kTickMs);
        QVERIFY(m->recomputes() > recomputes);
        QCOMPARE(strip.size(), 0);
        m_live->favorites()->setHome(Place::station(100, "S100", kLat, kLon));
        m_live->favorites()->setWork(Place::station(101, "S101", kLat, kLon));
        m_live->favorites()->addFavorite(999);
        m_live->favorites()->addFavorite(500);
        useLanguage(QStringLiteral("de"));
        c = m->chips();
        QStringList labels;
        for (const NearbyTab::Chip& chip : c) labels << chip.label;
        QCOMPARE(labels, (QStringList{"Unterwegs", "Nach Hause", "Zur Arbeit", "Far"}));
        QVERIFY(strip.size() >= 4);
        QCOMPARE(c.last().station.diva, 500);
    }

    // Watched stations with departures or still loading go first; an empty board and every
    // entry from the ninth on go to "More stations".
    void split() {
        QList<NearbyStation> nearby;
        for (int i = 0; i < 14; ++i) nearby.append({Station{i + 1, QString(), 0, 0, {}}, 10.0 * i});
        auto withDepartures = std::make_shared<StationMonitor>();
        auto group = std::make_shared<LineDepartures>();
        Departure d;
        d.planned = kStart;
        group->departures << d;
        withDepartures->lines << group;
        auto empty = std::make_shared<StationMonitor>();
        StationBoards boards;
        for (int id = 1; id <= 6; ++id) boards.insert(id, withDepartures);
        boards.insert(7, empty);
        boards.insert(10, withDepartures);  // a board left from an earlier set
        const QList<int> eight{1, 2, 3, 4, 5, 6, 7, 8};
        const QList<int> rest{9, 10, 11, 12, 13, 14};

        // Loading before anything came: the watched ones load, the rest wait below.
        NearbyTab::Lists l = NearbyTab::split(nearby, {}, true, false, true);
        QCOMPARE(ids(l.main), eight);
        QCOMPARE(ids(l.more), rest);
        QVERIFY(l.main.first().loading && l.main.last().loading);
        QVERIFY(!l.more.first().loading);
        QCOMPARE(l.main.first().rows, 5);
        QCOMPARE(l.main.at(1).rows, 4);
        QCOMPARE(l.more.first().rows, 5);
        QCOMPARE(*l.main.at(2).distance, 20.0);
        // Idle, never loaded: the same split, no loading cards.
        l = NearbyTab::split(nearby, {}, false, false, false);
        QCOMPARE(ids(l.main), eight);
        QVERIFY(!l.main.first().loading);
        QVERIFY(!l.main.first().distance);
        // After a load.
        l = NearbyTab::split(nearby, boards, false, true, true);
        QCOMPARE(ids(l.main), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(ids(l.more), (QList<int>{7, 8, 9, 10, 11, 12, 13, 14}));
        QVERIFY(!l.more.at(3).board);
        // Loading again after a load: a watched station without a board stays up.
        l = NearbyTab::split(nearby, boards, true, true, true);
        QCOMPARE(ids(l.main), (QList<int>{1, 2, 3, 4, 5, 6, 8}));
        QCOMPARE(ids(l.more).first(), 7);
    }

    // The model's lists over the server's boards; an empty board goes down.
    void listsFromTheFeed() {
        m_boards.insert(100, {});
        fix(kLat, kLon);
        auto m = model();
        m->toggleMap();
        QCOMPARE(m->mainList()->count(), 8);
        QVERIFY(m->mainList()->rows().first().loading);
        QVERIFY(m->sectionLoading());
        loaded(*m);
        QCOMPARE(m->mainList()->count(), 7);
        QCOMPARE(m->moreList()->count(), 7);
        QCOMPARE(m->moreList()->rows().first().nearby.station.diva, 100);
        QCOMPARE(m->moreList()->rows().first().rows, 5);
        QCOMPARE(m->liveText(), QStringLiteral("Live · 08:00"));
        QVERIFY(!m->sectionLoading());
        QCOMPARE(m->monitorValues().size(), 8);
        QVERIFY(m->emptyNote().isEmpty());
    }

    // A main list without cards says why under its title; while loading, it has its loading
    // cards instead.
    void emptyMainListSaysWhy() {
        for (int k = -8; k <= 8; ++k) m_boards.insert(100 + k, {});
        fix(kLat, kLon);
        auto m = model();
        m->toggleMap();
        QVERIFY(m->emptyNote().isEmpty());
        loaded(*m);
        QCOMPARE(m->mainList()->count(), 0);
        QCOMPARE(m->moreList()->count(), 14);
        QCOMPARE(m->emptyNote(), QStringLiteral("No departures right now at the nearest stations."));
        useLanguage(QStringLiteral("de"));
        QCOMPARE(m->emptyNote(), QStringLiteral("Gerade keine Abfahrten an den nächsten Stationen."));
    }

    // The error view stands only while no board exists; later failures keep the lists.
    void errorViewOnlyWithoutBoards() {
        m_failing = true;
        fix(kLat, kLon);
        auto m = model();
        loaded(*m);
        QCOMPARE(m->content(), QStringLiteral("error"));
        QVERIFY(!m->errorText().isEmpty());
        m_failing = false;
        m->retry();
        QTRY_COMPARE(m->content(), QStringLiteral("lists"));
        QVERIFY(waitFor([&] { return !m->feed()->loading(); }));
        // Past the age of any fallback board.
        m_failing = true;
        clock().advance(601'000);
        QVERIFY(waitFor([&] { return !m->feed()->loading(); }));
        m->feed()->reload();
        QVERIFY(waitFor([&] { return !m->feed()->loading(); }));
        QVERIFY(m->feed()->hasError());
        QCOMPARE(m->content(), QStringLiteral("lists"));
        QVERIFY(!m->liveText().isEmpty());
    }

    // Another tab or a page on top stops polling; coming back refreshes stale boards. The map
    // keeps polling.
    void pollingFollowsTabAndPages() {
        fix(kLat, kLon);
        auto m = model();
        loaded(*m);
        MonitorFeed* feed = m->feed();
        QVERIFY(m->showMap());
        const int before = polls();
        clock().advance(15'000);
        QTRY_COMPARE(polls(), before + 1);

        m_shell->go(ShellController::Lines);
        QVERIFY(!feed->active());
        clock().advance(30'000);
        QTRY_COMPARE(polls(), before + 1);
        m_shell->go(ShellController::Map);
        QTRY_COMPARE(polls(), before + 2);

        m->setShown(false);
        QVERIFY(!feed->visible());
        clock().advance(30'000);
        QTRY_COMPARE(polls(), before + 2);
        m->setShown(true);
        QTRY_COMPARE(polls(), before + 3);
    }

    // One time base; the card moves on the moment its departure is missed, not at the next
    // 15 s tick.
    void cardFollowsTheClock() {
        // 10 m: 1 min walk; 13A at 4:07 and 9:07 after the start (the estimates).
        m_boards.insert(100, {4, 9});
        fix(kLat, kLon);
        auto m = model();
        m->toggleMap();
        loaded(*m);
        QVERIFY(m->hasCard());
        QCOMPARE(m->reachable()->station.station.diva, 100);
        QCOMPARE(m->reachable()->first().shown(), kStart.addSecs(4 * 60 + 7));
        QCOMPARE(m->cardValue().value("big").toString(), QStringLiteral("4"));
        // Any other station's 13A leaves at 4:07 too, but farther away.
        clock().advance((3 * 60 + 7) * 1000);
        QCOMPARE(m->reachable()->first().shown(), kStart.addSecs(4 * 60 + 7));
        QCOMPARE(m->cardValue().value("leaveText").toString(), QStringLiteral("Leave now"));
        const int recomputes = m->recomputes();
        clock().advance(1);  // 3:07.001: missed; the 15 s tick would come at 3:15
        QVERIFY(m->recomputes() > recomputes);
        QCOMPARE(m->reachable()->station.station.diva, 100);
        QCOMPARE(m->reachable()->first().shown(), kStart.addSecs(9 * 60 + 7));

        // Follow ride: the shown departure's ride.
        QSignalSpy rides(Navigator::instance(), &Navigator::journeyRequested);
        m->followRide();
        QCOMPARE(rides.size(), 1);
        QCOMPARE(rides.first().at(0).toInt(), m->reachable()->station.station.diva);
        QCOMPARE(rides.first().at(4).toDateTime(), m->reachable()->first().real);

        // No card in map mode, nor without a live fix.
        m->toggleMap();
        QVERIFY(!m->hasCard());
    }

    // The tab goes while the pill's or the pull's fix is awaited: nothing of it runs later,
    // and its feed asks for nothing more.
    void disposalWhileAFixIsPending() {
        auto m = model();
        m->relocate();
        m->refresh();
        QVERIFY(m->refreshing());
        QCOMPARE(m_live->location()->status(), LocationStatus::loading);
        m.reset();
        const int before = polls();
        m_live->source()->deliver(kLat, kLon);
        clock().advance(0);
        QVERIFY(m_live->location()->hasFix());
        clock().advance(30'000);
        QCOMPARE(polls(), before);

        // And a pull that ends: the indicator stays until the forced load is done.
        fix(kLat, kLon);
        auto n = model();
        loaded(*n);
        const int was = polls();
        QSignalSpy refreshing(n.get(), &NearbyTabModel::refreshingChanged);
        n->refresh();
        QVERIFY(n->refreshing());
        m_live->source()->deliver(kLat, kLon);  // the new start's fix
        clock().advance(0);
        QTRY_VERIFY(!n->refreshing());
        QCOMPARE(refreshing.size(), 2);
        QVERIFY(polls() > was);
    }
};

QTEST_GUILESS_MAIN(TestNearbyTab)
#include "test_nearby_tab.moc"
