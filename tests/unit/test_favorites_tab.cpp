// The favourites tab's model over real stores: which sections show, the live feed following
// the tab, the page stack and a minimised window, distances, alerts of the user's lines,
// removal with undo and the setup card.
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
#include "screens/favorites/favorites_panels.h"
#include "screens/favorites/favorites_tab_model.h"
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
#include "widgets/snack_host.h"

namespace {

// The date lies in December, when Vienna is at +0100, the offset that the notice in
// disruptionsOnMyLinesAtTheTabsTime writes out by hand.
const QDateTime kStart(QDate(2026, 12, 15), QTime(8, 0));
const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
const QString kTraffic = QStringLiteral("/ogd_realtime/trafficInfoList");
// The same coordinates as station Alpha, so a fix here is at distance 0 from it.
constexpr double kLat = 48.2, kLon = 16.37;

// Four stations; 3 lies about 3.7 km east. 999 is unknown to the repository.
std::shared_ptr<const StationRepository> repository() {
    // The coordinates set the order of nearby stations as seen from Alpha: Delta is roughly 70 m
    // away and Beta roughly 130 m, so Delta comes before Beta despite its higher id. Changing them
    // changes the expected lists in sections_data().
    const QByteArray json = R"({
      "generated": "test",
      "lines": {"U1": ["metro", "E20A16", "FFFFFF"], "U4": ["metro", "00963D", "FFFFFF"],
                "5": ["tram", "C00808", "FFFFFF"], "13A": ["bus", "0A295D", "FFFFFF"]},
      "stations": [[1, "Alpha", 48.2, 16.37, ["U1", "5"]], [2, "Beta", 48.201, 16.371, ["13A"]],
                   [3, "Gamma", 48.2, 16.42, ["U4"]], [4, "Delta", 48.2005, 16.3705, ["5"]]],
      "routes": {"U1": [["Leopoldau", [1]]], "13A": [["Hbf", [2]]]}
    })";
    return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, nullptr);
}

// U1 towards Leopoldau in four minutes at every asked station.
QByteArray boards(const QList<int>& ids) {
    const MonitorLine u1{QStringLiteral("U1"), QStringLiteral("Leopoldau"), QStringLiteral("H"), QStringLiteral("ptMetro"),
                         {{4, {}, {}, std::nullopt}}};
    QList<MonitorBoard> list;
    // Each id gets a board of its own, known to the repository or not, so the feed can receive an
    // answer for 999 as well.
    for (int id : ids) list.append({QString::number(id), {u1}});
    return monitorAnswer(list);
}

// Major disruptions, each on the given lines.
QByteArray majors(const QList<QStringList>& lines) {
    // The number is raised before use, so the names run from ma_1 upwards and each notice stays
    // distinct. The category is the one the store lists under major(), which withMajors() checks
    // by size.
    QJsonArray infos;
    int n = 0;
    for (const QStringList& l : lines) {
        ++n;
        infos.append(QJsonObject{{"name", QStringLiteral("ma_%1").arg(n)},
                                 {"refTrafficInfoCategoryId", 2},
                                 {"title", QStringLiteral("Störung %1").arg(n)},
                                 {"relatedLines", QJsonArray::fromStringList(l)}});
    }
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", infos}}}}).toJson(QJsonDocument::Compact);
}

// A row without the key still adds the name of a default Station, so the result has as many
// entries as there are rows.
QStringList names(const QVariantList& rows, const char* key = "station") {
    QStringList out;
    for (const QVariant& r : rows) out << r.toMap().value(QLatin1String(key)).value<Station>().name;
    return out;
}

Disruption disruption(const QString& name, const QStringList& lines) {
    Disruption d;
    d.name = name;
    d.title = name;
    d.lines = lines;
    return d;
}

}  // namespace

class TestFavoritesTab : public QObject {
    Q_OBJECT
    std::unique_ptr<LiveServices> m_live;
    // Built on the realtime client of m_live and therefore declared after it, so that it is also
    // destroyed before it.
    std::unique_ptr<DisruptionStore> m_disruptions;
    std::unique_ptr<ShellController> m_shell;
    std::shared_ptr<const StationRepository> m_repo = repository();

    // The clock belongs to m_live, so the reference is good only between init() and cleanup().
    VirtualClock& clock() { return m_live->clock(); }

    // Favourites, fixes and disruptions are usually set up before this call, so that the model
    // starts from them. It receives raw pointers to the services; tests hold it in a local
    // variable, which ends its life before cleanup() takes those services away.
    std::unique_ptr<FavoritesTabModel> model() {
        auto m = std::make_unique<FavoritesTabModel>();
        m->setServices({m_live->favorites(), m_live->location(), m_disruptions.get(), m_live->departures(), m_shell.get(), m_repo});
        QCoreApplication::processEvents();  // the first stations go to the feed
        return m;
    }
    // A failed QVERIFY returns from this helper only, so the calling test goes on, though it is
    // already marked as failed.
    void fix(double lat, double lon) {
        m_live->fix(lat, lon);
        QVERIFY(m_live->location()->hasFix());
    }
    // The answer has to be in place before the refresh, and the refresh runs to its end before the
    // check. Comparing the sizes makes sure that every notice given really counts as major at the
    // current time.
    void withMajors(const QList<QStringList>& lines) {
        m_live->server().serve(kTraffic, FakeResponse::json(majors(lines)));
        TaskTest::run(m_disruptions->refresh(false, false));
        QCOMPARE(m_disruptions->major().size(), lines.size());
    }
    int polls() { return m_live->monitorPolls(); }

private slots:
    void init() {
        useLanguage(QStringLiteral("en"));
        // The lifecycle object is shared by all tests, and a window left minimised would keep the
        // feed from polling.
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        m_live = std::make_unique<LiveServices>(kStart);
        QVERIFY(m_live->start());
        // Monitor requests are answered from the ids they ask for, so added stations need no extra
        // setup. For other paths nullopt hands the request on, which lets withMajors() supply the
        // traffic notices through serve().
        m_live->server().setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path != kMonitor) return std::nullopt;
            QList<int> ids;
            for (const QString& v : r.values(QStringLiteral("diva"))) ids << v.toInt();
            return FakeResponse::json(boards(ids));
        });
        m_disruptions = std::make_unique<DisruptionStore>(m_live->realtime());
        // Starting on the favourites tab makes the feed active from the beginning; a test for
        // another tab has to switch before or after building the model.
        m_shell = std::make_unique<ShellController>(ShellController::Favorites);
    }
    void cleanup() {
        SnackHost::instance()->dismiss();
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        // The services are taken down in the reverse order of init(), with m_live last because the
        // disruption store was built on its client.
        m_shell.reset();
        m_disruptions.reset();
        m_live.reset();
    }

    // Sections: nothing set up with and without a fix, lines without stations, stations.
    void sections_data() {
        QTest::addColumn<QList<int>>("favorites");
        QTest::addColumn<QStringList>("pinned");
        QTest::addColumn<bool>("withFix");
        QTest::addColumn<QStringList>("shown");  // sections in order
        QTest::addColumn<QStringList>("nearby");
        QTest::newRow("nothing, no fix") << QList<int>{} << QStringList{} << false << QStringList{"setupCard"}
                                         << QStringList{};
        // With a fix but nothing saved, the setup card is joined by the nearby stations. Gamma is
        // missing from them, being about 3.7 km away.
        QTest::newRow("nothing, fix") << QList<int>{} << QStringList{} << true
                                      << QStringList{"setupCard", "nearHeader", "nearbyCard"}
                                      << QStringList{"Alpha", "Delta", "Beta"};
        // An id the repository does not know does not count as a station: the page looks the same
        // as with no favourite at all.
        QTest::newRow("only an unknown id, fix")
            << QList<int>{999} << QStringList{} << true << QStringList{"setupCard", "nearHeader", "nearbyCard"}
            << QStringList{"Alpha", "Delta", "Beta"};
        // One pinned line is enough to end the setup state. Without a station the nearby card
        // stays, but now without its header.
        QTest::newRow("lines, no station, fix")
            << QList<int>{} << QStringList{"U1"} << true
            << QStringList{"quickActions", "myLines", "nearbyCard", "myStations"} << QStringList{"Alpha", "Delta", "Beta"};
        // As soon as a known station is saved, the nearby card goes even though there is a fix,
        // and the list of nearby stations is empty.
        QTest::newRow("station, fix") << QList<int>{2} << QStringList{} << true
                                      << QStringList{"quickActions", "myLines", "myStations", "myStationsEdit"}
                                      << QStringList{};
    }
    void sections() {
        QFETCH(QList<int>, favorites);
        QFETCH(QStringList, pinned);
        QFETCH(bool, withFix);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, nearby);
        // Stores are filled before the model is built, so this checks the first state and not a
        // later update.
        for (int f : favorites) m_live->favorites()->addFavorite(f);
        for (const QString& l : pinned) m_live->favorites()->pinLine(l);
        if (withFix) fix(kLat, kLon);
        auto m = model();
        const QVariantMap s = m->sectionValues();
        QStringList on;
        for (const char* key : {"setupCard", "quickActions", "myLines", "onMyLines", "nearHeader", "nearbyCard",
                                "myStations", "myStationsEdit"})
            if (s.value(QLatin1String(key)).toBool()) on << QLatin1String(key);
        // Both lists are sorted, so the comparison is about which sections are on and not about
        // their order.
        on.sort();
        shown.sort();
        QCOMPARE(on, shown);
        // Here the order does count: nearest station first.
        QCOMPARE(names(m->nearbyValues()), nearby);
        QCOMPARE(m->nothingSetUp(), shown.contains("setupCard"));
    }

    // "On my lines": widget pin lines count too; three tiles, then the count of the rest.
    void disruptionsOnMyLines_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<QString>("more");
        // Five matching notices fill three tiles, which leaves 5 - 3 = 2 for the text. With
        // exactly three the text is empty.
        QTest::newRow("five") << 5 << 3 << "2 more on your lines";
        QTest::newRow("three") << 3 << 3 << "";
        QTest::newRow("one") << 1 << 1 << "";
    }
    void disruptionsOnMyLines() {
        QFETCH(int, count);
        QFETCH(int, tiles);
        QFETCH(QString, more);
        m_live->favorites()->addPin(WidgetPin(2, "Beta", {"13A"}));  // no favourite, no pinned line
        QList<QStringList> lines(count, QStringList{"13A"});
        // In the row "five" the store then holds six notices. The text must still say 2 more and
        // not 3, so the rest is counted after filtering by line.
        lines.append(QStringList{"U6"});  // not on the user's lines
        withMajors(lines);
        auto m = model();
        QVERIFY(m->nothingSetUp());
        QCOMPARE(m->onMyLines().size(), tiles);
        QCOMPARE(m->moreOnMyLines(), more);
        QVERIFY(m->sectionValues().value("onMyLines").toBool());
        useLanguage(QStringLiteral("de"));
        if (!more.isEmpty()) QCOMPARE(m->moreOnMyLines(), QStringLiteral("2 weitere auf deinen Linien"));
    }

    // "On my lines" and the pinned lines' marks take the notices active at the tab's time
    // (the clock's, never before the boards shown), as the cards count down, not at the
    // system's time: with the system ten minutes past the clock's last tick, a notice that
    // starts in five minutes is not shown yet; the next tick shows it.
    void disruptionsOnMyLinesAtTheTabsTime() {
        m_live->favorites()->pinLine("13A");
        // Created while the time is still kStart, so its last tick is 8:00. It is declared before
        // the model, which gets a pointer to it and must be destroyed first.
        Clock ticks;
        auto m = std::make_unique<FavoritesTabModel>();
        m->setServices({m_live->favorites(), m_live->location(), m_disruptions.get(), m_live->departures(), m_shell.get(),
                        m_repo, &ticks});
        // Sets the system's time to 8:10 without a tick, so the two times drift apart: the store
        // sees 8:10, the tab still 8:00.
        clock().setNow(kStart.addSecs(600));
        // Starts at 8:05, between the two times. That makes it active for the store and still in
        // the future for the tab.
        QJsonObject soon{{"name", "soon"}, {"refTrafficInfoCategoryId", 2}, {"title", "Bald"},
                         {"relatedLines", QJsonArray{"13A"}},
                         {"time", QJsonObject{{"start", kStart.addSecs(300).toString("yyyy-MM-ddTHH:mm:ss.zzz+0100")}}}};
        m_live->server().serve(kTraffic, FakeResponse::json(QJsonDocument(QJsonObject{
            {"data", QJsonObject{{"trafficInfos", QJsonArray{soon}}}}}).toJson(QJsonDocument::Compact)));
        // The refresh alone must not bring the notice onto the page, even though the store already
        // lists it as major.
        TaskTest::run(m_disruptions->refresh(false, false));
        QCOMPARE(m_disruptions->major().size(), 1);  // at the system's time
        QVERIFY(m->onMyLines().isEmpty());
        QCOMPARE(m->onMyLinesList()->count(), 0);
        QVERIFY(m->lineAlertValues().isEmpty());
        // The spy is created only now, so signals from the setup and the refresh are not counted.
        QSignalSpy changed(m.get(), &FavoritesTabModel::changed);
        // One tick takes the tab's time past 8:05. The tile list and the line marks change
        // together, and a single signal has to cover both.
        clock().advance(Clock::kTickMs);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m->onMyLines().size(), 1);
        QCOMPARE(m->onMyLinesList()->count(), 1);
        QVERIFY(m->lineAlertValues().contains("13A"));
        // A tick that changes nothing signals nothing.
        clock().advance(Clock::kTickMs);
        QCOMPARE(changed.size(), 1);
    }

    void alertsKeepTheFirstDisruptionPerLine() {
        // The order of the input decides: 5 is in the first and second notice and keeps the first,
        // U1 ignores the third, and 13A appears only in the second. Three lines remain.
        const auto alerts = FavoritesTab::lineAlerts(
            {disruption("first", {"U1", "5"}), disruption("second", {"5", "13A"}), disruption("third", {"U1"})});
        QCOMPARE(alerts.size(), 3);
        QCOMPARE(alerts.value("U1").name, QStringLiteral("first"));
        QCOMPARE(alerts.value("5").name, QStringLiteral("first"));
        QCOMPARE(alerts.value("13A").name, QStringLiteral("second"));

        // The model walks the store's order.
        m_live->favorites()->pinLine("U1");
        withMajors({{"U1"}, {"U1", "5"}});
        auto m = model();
        // The expected name is read from the store instead of being written as ma_1, so the test
        // does not depend on how the store sorts notices of equal rank.
        const QString first = m_disruptions->major().first().name;
        QCOMPARE(m->lineAlertValues().value("U1").value<Disruption>().name, first);
        QCOMPARE(m->lineAlertValues().size(), 2);
    }

    // Distance and walking minutes from a live fix up to 1500 m inclusive.
    void distanceUpTo1500Metres() {
        // A station exactly 1500 m north of the fix (to the metre's rounding), then one just over.
        const double dLat = 1500.0 / 6371000.0 * 180.0 / M_PI;
        // On a sphere of radius 6371000 m, 1500 m northwards is about 0.01349 degrees of latitude.
        // Rounding may put the result a hair above 1500, so the loop lowers the latitude in tiny
        // steps until the limit holds.
        Station at{7, "North", kLat + dLat, kLon, {}};
        while (at.distanceTo(kLat, kLon) > 1500) at.lat -= 1e-12;
        // Guards the loop above: the station must still be at the limit to within a centimetre,
        // otherwise the check for "inclusive" would prove nothing.
        QVERIFY(std::abs(at.distanceTo(kLat, kLon) - 1500) < 0.01);
        // One thousandth more makes about 1501.5 m, just outside the limit.
        const Station over{8, "Over", kLat + dLat * 1.001, kLon, {}};
        const LatLon here{kLat, kLon};
        QVERIFY(FavoritesTab::nearDistance(at, here));
        QVERIFY(!FavoritesTab::nearDistance(over, here));
        // Without a position there is no distance, however near the station is.
        QVERIFY(!FavoritesTab::nearDistance(at, std::nullopt));

        m_live->favorites()->addFavorite(1);
        m_live->favorites()->addFavorite(3);
        {
            // Only a remembered position: no distances.
            m_live->preferences()->setString("last_location", LocationService::formatLastLocation({kStart.toMSecsSinceEpoch(), kLat, kLon}));
            // The function yields no position source, so the service can only take the position
            // saved in the preferences. That value has to be written before the service is built,
            // as the check of source() follows straight after.
            LocationService remembered([] { return std::nullopt; }, m_live->preferences());
            QCOMPARE(remembered.source(), LocationSource::lastKnown);
            FavoritesTabModel m;
            // There is no disruption store here, so the model has to cope with a null pointer for
            // it. The model is declared after the location service and is therefore destroyed
            // first.
            m.setServices({m_live->favorites(), &remembered, nullptr, m_live->departures(), m_shell.get(), m_repo});
            // A missing key gives an invalid QVariant, so this holds for rows that leave the
            // distance out, not for rows with a distance of 0.
            for (const QVariant& row : m.stationRows()) QVERIFY(!row.toMap().value("distance").isValid());
        }
        fix(kLat, kLon);
        auto m = model();
        const QVariantList rows = m->stationRows();
        QCOMPARE(names(rows), (QStringList{"Alpha", "Gamma"}));
        QCOMPARE(rows[0].toMap().value("distance").toDouble(), 0.0);
        // The walking time is at least one minute, even at distance 0.
        QCOMPARE(rows[0].toMap().value("walkMinutes").toInt(), 1);
        QCOMPARE(rows[0].toMap().value("key").toString(), QStringLiteral("fav-1"));
        // Gamma stays in the list but has neither distance nor walking time: being too far away
        // hides the values, not the station.
        QVERIFY(!rows[1].toMap().value("distance").isValid());  // 3.7 km
        QVERIFY(!rows[1].toMap().value("walkMinutes").isValid());
    }

    // The feed watches every stored id, follows the store, the selected tab and the page stack.
    void feedFollowsStoreTabAndPages() {
        m_live->favorites()->addFavorite(1);
        m_live->favorites()->addFavorite(999);
        auto m = model();
        MonitorFeed* feed = m->feed();
        // Unlike the rows on the page, the feed keeps ids the repository does not know, in stored
        // order.
        QCOMPARE(feed->stations(), (QList<int>{1, 999}));
        QVERIFY(feed->active());
        // The first load has to finish before boards can be read, and before requests are counted
        // further down.
        QVERIFY(waitFor([&] { return !feed->loading(); }));
        QVERIFY(feed->monitor(1));
        QVERIFY(m->board(1).isValid());
        // Station 2 exists in the repository but is not a favourite yet, so it has no board.
        QVERIFY(!m->board(2).isValid());

        // Added elsewhere: the feed follows without the tab doing anything.
        m_live->favorites()->addFavorite(2);
        QCOMPARE(feed->stations(), (QList<int>{1, 999, 2}));
        // The new station causes a load of its own. Waiting for its board keeps that request out
        // of the count taken next.
        QVERIFY(waitFor([&] { return feed->monitor(2) != nullptr; }));
        // Later checks count from this value, so they do not depend on how many requests the start
        // needed.
        const int before = polls();

        // After 15 seconds on the visible tab exactly one further poll is due.
        clock().advance(15'000);
        QTRY_COMPARE(polls(), before + 1);

        // Another tab: no more polls; back after 20 s: a reload at once (boards are stale).
        m_shell->go(ShellController::Lines);
        // Leaving the tab makes the feed inactive at once, so the 20 seconds that follow bring no
        // request.
        QVERIFY(!feed->active());
        clock().advance(20'000);
        QTRY_COMPARE(polls(), before + 1);
        m_shell->go(ShellController::Favorites);
        QVERIFY(feed->active());
        QTRY_COMPARE(polls(), before + 2);

        // A page on top of the shell.
        m->setShown(false);
        // A covering page is a separate condition from the selected tab: the shell stays on
        // favourites while the feed stops being visible. Polling needs both.
        QVERIFY(!feed->visible());
        clock().advance(30'000);
        QTRY_COMPARE(polls(), before + 2);
        // The boards are 30 seconds old by now, so uncovering the tab loads immediately, without
        // the clock moving on.
        m->setShown(true);
        QTRY_COMPARE(polls(), before + 3);

        // A minimised window.
        AppLifecycle::instance().setWindowVisibility(QWindow::Minimized);
        // The window state is the third condition that can halt polling. Coming back to a normal
        // window again loads without waiting for the next interval.
        clock().advance(30'000);
        QTRY_COMPARE(polls(), before + 3);
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        QTRY_COMPARE(polls(), before + 4);

        // Pull to refresh: a visible load.
        m->refresh();
        // Loading is already true when refresh() returns, before the event loop runs; the request
        // itself reaches the server only later.
        QVERIFY(feed->loading());
        QTRY_COMPARE(polls(), before + 5);
    }

    void feedStartsInactiveOnAnotherTab() {
        // The switch comes before the model is built, so the model has to read the current tab
        // itself and cannot rely on a signal about a change.
        m_shell->go(ShellController::Route);
        m_live->favorites()->addFavorite(1);
        auto m = model();
        QVERIFY(!m->feed()->active());
        // A minute would be enough for four polls at the interval of 15 seconds, but none may
        // arrive.
        clock().advance(60'000);
        QTRY_COMPARE(polls(), 0);
    }

    // A swipe removes at once; "Undo" puts the station back where it was.
    void removeWithUndoAtOldIndex() {
        for (int f : {1, 2, 3}) m_live->favorites()->addFavorite(f);
        auto m = model();
        m->removeFavorite(2);
        // The store changes at once and does not wait for the message to close; the undo is a new
        // insertion.
        QCOMPARE(m_live->favorites()->favorites(), (QList<int>{1, 3}));
        QCOMPARE(names(m->stationRows()), (QStringList{"Alpha", "Gamma"}));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Beta removed"));
        QCOMPARE(SnackHost::instance()->actionLabel(), QStringLiteral("Undo"));
        // Beta was at index 1, so {1, 3} becomes {1, 2, 3} again and Beta is not simply appended.
        SnackHost::instance()->triggerAction();
        QCOMPARE(m_live->favorites()->favorites(), (QList<int>{1, 2, 3}));

        // Two removals: only the latest undo remains.
        useLanguage(QStringLiteral("de"));
        m->removeFavorite(1);
        // Removing 3 replaces the message about 1 and with it that undo. The list is now {2}, and
        // 3 was at index 1.
        m->removeFavorite(3);
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Gamma entfernt"));
        SnackHost::instance()->triggerAction();
        QCOMPARE(m_live->favorites()->favorites(), (QList<int>{2, 3}));
        // The action works once: a second trigger finds nothing left to undo, so station 1 stays
        // removed.
        SnackHost::instance()->triggerAction();
        QCOMPARE(m_live->favorites()->favorites(), (QList<int>{2, 3}));

        // Not a favourite: no message.
        SnackHost::instance()->dismiss();
        // Station 4 is known to the repository but not saved, so removing it must not offer an
        // undo.
        m->removeFavorite(4);
        QVERIFY(!SnackHost::instance()->shown());
    }

    void homeAndWork() {
        auto m = model();
        QCOMPARE(m->setupCount(), QStringLiteral("0 of 4"));
        m_live->favorites()->setHome(Place::station(1, QStringLiteral("Alpha"), 48.2, 16.37));
        QVERIFY(m->hasHome());
        m_live->favorites()->setWork(Place::station(2, QStringLiteral("Beta"), 48.201, 16.371));
        // Home and work each count as one step, and the model follows the store without being
        // told.
        QCOMPARE(m->setupCount(), QStringLiteral("2 of 4"));
        // Tile 0 is home. Once a place is saved it starts the trip home and is highlighted;
        // without one it offers to pick a place, as setupCardAndTiles() shows for work.
        const QVariantMap home = m->quickActions().at(0).toMap();
        QCOMPARE(home.value("label").toString(), QStringLiteral("Go home"));
        QCOMPARE(home.value("action").toString(), QStringLiteral("goHome"));
        QVERIFY(home.value("highlighted").toBool());
        m->clearHome();
        QCOMPARE(m->setupCount(), QStringLiteral("1 of 4"));
        // The row remains after clearing, but its texts turn into an invitation to set the place.
        const QVariantMap row = m->placeRows().at(0).toMap();
        QCOMPARE(row.value("title").toString(), QStringLiteral("Set home"));
        QCOMPARE(row.value("subtitle").toString(), QStringLiteral("For “Go home” with one tap"));
        QVERIFY(!row.value("saved").toBool());
        m->addFavorite(1);
        // Adding a saved station again neither duplicates it nor removes it.
        m->addFavorite(1);
        QCOMPARE(m_live->favorites()->favorites(), QList<int>{1});
    }

    // The add sheet offers home and work only while that place is not saved.
    void addSheetRows_data() {
        QTest::addColumn<bool>("home");
        QTest::addColumn<bool>("work");
        QTest::addColumn<QStringList>("actions");
        // Station and line are offered in every case; home and work follow in this order, each
        // dropping out on its own.
        QTest::newRow("nothing saved") << false << false << QStringList{"station", "line", "pickHome", "pickWork"};
        QTest::newRow("home saved") << true << false << QStringList{"station", "line", "pickWork"};
        QTest::newRow("work saved") << false << true << QStringList{"station", "line", "pickHome"};
        QTest::newRow("both saved") << true << true << QStringList{"station", "line"};
    }
    void addSheetRows() {
        QFETCH(bool, home);
        QFETCH(bool, work);
        QFETCH(QStringList, actions);
        auto m = model();
        if (home) m_live->favorites()->setHome(Place::station(1, QStringLiteral("Alpha"), 48.2, 16.37));
        if (work) m_live->favorites()->setWork(Place::station(2, QStringLiteral("Beta"), 48.201, 16.371));
        const QVariantList rows = m->addSheetRows();
        QStringList got;
        for (const QVariant& row : rows) got << row.toMap().value("action").toString();
        QCOMPARE(got, actions);
        QCOMPARE(rows.constFirst().toMap().value("title").toString(), QStringLiteral("Save station"));
        // The icon shows which row is last: work while it is unsaved, otherwise home if that is
        // unsaved, otherwise the row for a line.
        QCOMPARE(rows.constLast().toMap().value("icon").toString(),
                 work ? (home ? QStringLiteral("linear_scale") : QStringLiteral("home")) : QStringLiteral("work_outline"));
        // A place cleared again brings its row back.
        m->clearHome();
        m->clearWork();
        // All four rows are expected for each set of data, since clearing a place that was never
        // saved changes nothing.
        QCOMPARE(m->addSheetRows().size(), 4);
    }

    // The setup card's count and steps; tiles without a place subtitle.
    void setupCardAndTiles() {
        // The two arguments stand for home and work. The other two of the four steps, a station
        // and a line, are not passed in, because the card shows only while neither is saved.
        QCOMPARE(FavoritesPanels::setupCount(false, false), QStringLiteral("0 of 4"));
        QCOMPARE(FavoritesPanels::setupCount(true, false), QStringLiteral("1 of 4"));
        const QVariantList steps = FavoritesPanels::setupSteps(true, true);
        QCOMPARE(steps.size(), 4);
        // Even with home and work saved the first two steps stay open, which is why the count goes
        // no higher than 2 of 4.
        QVERIFY(!steps[0].toMap().value("done").toBool());
        QVERIFY(!steps[1].toMap().value("done").toBool());
        // A finished step is not hidden: its title reports the state and its button offers a
        // change.
        QCOMPARE(steps[2].toMap().value("title").toString(), QStringLiteral("Home set"));
        QCOMPARE(steps[2].toMap().value("button").toString(), QStringLiteral("Change"));
        QVERIFY(steps[3].toMap().value("done").toBool());
        QCOMPARE(FavoritesPanels::setupSteps(false, false)[3].toMap().value("button").toString(), QStringLiteral("Set"));

        useLanguage(QStringLiteral("de"));
        QCOMPARE(FavoritesPanels::setupCount(true, true), QStringLiteral("2 von 4"));
        QCOMPARE(FavoritesPanels::setupSteps(true, false)[2].toMap().value("button").toString(), QStringLiteral("Ändern"));
        // This place has no subtitle, so its tile must show an empty line below the label and not
        // fall back to the prompt for an unsaved place.
        const Place bare(PlaceType::coord, QStringLiteral("Zuhause"));
        const QVariantList tiles = FavoritesPanels::quickActions(bare, std::nullopt);
        QCOMPARE(tiles[0].toMap().value("sub").toString(), QString());
        QCOMPARE(tiles[0].toMap().value("label").toString(), QStringLiteral("Nach Hause"));
        // Work is not saved, so the tile shows the prompt instead of an address and its action
        // opens the choice of a place.
        QCOMPARE(tiles[1].toMap().value("sub").toString(), QStringLiteral("Festlegen"));
        QCOMPARE(tiles[1].toMap().value("action").toString(), QStringLiteral("pickWork"));
        QCOMPARE(tiles[2].toMap().value("label").toString(), QStringLiteral("Unterwegs"));
    }
};

QTEST_GUILESS_MAIN(TestFavoritesTab)
#include "test_favorites_tab.moc"
