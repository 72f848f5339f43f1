// The route tab as a user sees it, the whole application against the fake operator server:
// the fresh tab, the place picker empty and with both sections for a typed destination
// with "ß", the error without a position fix, then trip cards with tags, delays and a
// disruption, kept as they are, scrolled, over a tick and the planner's live refresh; a card
// opens its trip, F5 searches again, the live refresh follows the tab. Screenshots light and
// dark, German and English.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "../unit/efa_answers.h"
#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "data/station_repository.h"
#include "fake_position_source.h"
#include "fake_server.h"
#include "screenshot.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "services/planner_controller.h"
#include "services/shell_controller.h"
#include "virtual_clock.h"

using namespace EfaAnswers;

namespace {

constexpr int kGumpendorfer = 60200470;
const QString kFinder = QStringLiteral("/ogd_routing/XML_STOPFINDER_REQUEST");

QCoro::Task<std::shared_ptr<const StationRepository>> fewStations() {
    const QByteArray json = R"({
      "generated": "test",
      "lines": {"U6": ["metro", "9D6830", "FFFFFF"], "U3": ["metro", "EE7D00", "FFFFFF"],
                "13A": ["bus", "0A295D", "FFFFFF"], "6": ["tram", "C00808", "FFFFFF"]},
      "stations": [[60200470, "Gumpendorfer Straße", 48.1906, 16.3378, ["U6", "6"]],
                   [60201500, "Zieglergasse", 48.1970, 16.3460, ["U3", "13A"]],
                   [60201234, "Stephansplatz", 48.2085, 16.3725, ["U3"]]],
      "routes": {}
    })";
    co_return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, nullptr);
}

QByteArray finder() {
    auto stop = [](const char* id, const char* name, const char* coords) {
        return QJsonObject{{"anyType", "stop"}, {"name", name}, {"object", name}, {"mainLoc", "Wien"},
                           {"stateless", id}, {"ref", QJsonObject{{"id", id}, {"coords", coords}}}};
    };
    QJsonArray points{stop("60200470", "Wien, Gumpendorfer Straße", "16.33780,48.19060"),
                      QJsonObject{{"anyType", "street"}, {"name", "Wien, Gumpendorfer Straße"},
                                  {"object", "Gumpendorfer Straße"}, {"stateless", "streetID:900:6:1060"},
                                  {"ref", QJsonObject{{"place", "Wien"}, {"coords", "16.35000,48.19500"}}}},
                      stop("60201950", "Wien, Gumpendorfer Gürtel", "16.33700,48.18900")};
    return QJsonDocument(QJsonObject{{"stopFinder", QJsonObject{{"points", points}}}}).toJson(QJsonDocument::Compact);
}

Leg leg(const QString& line, const QDateTime& from, int minutes, int lateMinutes = 0, const QString& origin = "Zieglergasse") {
    Leg l;
    l.line = line;
    l.departure = from;
    l.arrival = from.addSecs(minutes * 60);
    l.walkMinutes = line.isEmpty() ? minutes : 0;
    l.from = origin;
    l.to = QStringLiteral("Gumpendorfer Straße");
    if (lateMinutes) l.realDeparture = from.addSecs(lateMinutes * 60);
    return l;
}

// Three connections from the asked time: a late U3 on the fastest, a bus that is a minute
// late, and a U6 that the disruption concerns.
QByteArray tripAnswer(const FakeRequest& r) {
    const QDateTime t = requestTime(r);
    return trips({{leg({}, t.addSecs(120), 4, 0, "Start"), leg("U3", t.addSecs(360), 8, 2), leg("U6", t.addSecs(960), 3)},
                  {leg("13A", t.addSecs(240), 14, 1)},
                  {leg({}, t.addSecs(60), 6, 0, "Start"), leg("6", t.addSecs(600), 12)}});
}

QByteArray traffic() {
    QJsonArray infos{QJsonObject{{"name", "stoerung_u6"},
                                 {"refTrafficInfoCategoryId", 2},
                                 {"title", "U6: Verspätungen nach Polizeieinsatz"},
                                 {"relatedLines", QJsonArray{"U6"}}}};
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", infos}}}}).toJson(QJsonDocument::Compact);
}

}  // namespace

class TestRouteTab : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    QQuickWindow* m_window = nullptr;
    FakePositionSource* m_source = nullptr;

    QQuickItem* item(const QString& name) { return m_driver.item(name); }
    bool click(const QString& name) { return m_driver.click(name); }
    void save(const QString& name) { QVERIFY(!m_driver.save(name).isNull()); }
    void saveSizes(const QString& name) { QVERIFY(m_driver.saveSizes(name)); }
    PlannerController* planner() { return m_driver.app()->scope()->planner(); }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_driver.setHandler([](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == kFinder) return FakeResponse::json(finder());
            if (r.path == kTripPath) {
                if (r.value(QStringLiteral("routeType")) != QLatin1String("LEASTTIME"))
                    return FakeResponse::json(R"({"trips":null})");
                return FakeResponse::json(tripAnswer(r));
            }
            if (r.path == QLatin1String("/ogd_realtime/trafficInfoList")) return FakeResponse::json(traffic());
            return std::nullopt;
        });
    }
    void cleanup() {
        m_driver.stop();
        m_window = nullptr;
        m_source = nullptr;
    }

    void route_data() { Screens::addLooks(); }
    void route() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        const bool english = language == QLatin1String("en");
        AppOptions options;
        options.loadRepository = [] { return fewStations(); };
        options.positionSource = [this](QObject* parent) {
            m_source = new FakePositionSource(parent);
            return m_source;
        };
        QVERIFY(m_driver.start(mode, language, options));
        m_window = m_driver.window();
        const QString prefix = QStringLiteral("route_%1_%2_").arg(mode, language);
        m_driver.app()->favorites()->addFavorite(60201234);
        m_driver.app()->favorites()->addRecentPlace(Place::station(60201500, QStringLiteral("Zieglergasse"), 48.197, 16.346));

        // The fresh tab: my location to nowhere yet, now, the quick picks.
        QTRY_VERIFY(item(QStringLiteral("routeScreen")));
        QTRY_VERIFY(item(QStringLiteral("favoriteChip0")));
        QVERIFY(!item(QStringLiteral("findButton")));
        QTest::qWait(200);
        saveSizes(prefix + QStringLiteral("fresh"));

        // The day and time sheet from the time row; cancelled, it changes nothing.
        QVERIFY(click(QStringLiteral("timeRow")));
        QTRY_VERIFY(item(QStringLiteral("headLine")));
        QTest::qWait(350);  // the sheet's entry
        saveSizes(prefix + QStringLiteral("time_sheet"));
        QVERIFY(click(QStringLiteral("cancelButton")));
        QTRY_VERIFY(!item(QStringLiteral("headLine")));
        QVERIFY(!planner()->time());

        // Escape leaves the picker without a choice.
        QVERIFY(click(QStringLiteral("routeTo")));
        QTRY_VERIFY(item(QStringLiteral("placeSearchField")));
        QVERIFY(m_driver.waitSettled());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_driver.depth(), 1);
        QVERIFY(m_driver.waitSettled());
        QVERIFY(!planner()->to());

        // The picker, empty: my location, the favourite and the recent place.
        QVERIFY(click(QStringLiteral("routeTo")));
        QTRY_VERIFY(item(QStringLiteral("placeSearchField")));
        QVERIFY(m_driver.waitSettled());
        QVERIFY(item(QStringLiteral("placeRow_current")));
        QVERIFY(item(QStringLiteral("placeRow_favorite-60201234")));
        QTest::qWait(200);
        save(prefix + QStringLiteral("picker_empty"));

        // Letters beyond Latin-1 arrive as typed.
        QVERIFY(m_driver.typeInto(QStringLiteral("placeSearchField"), QStringLiteral("Łódź")));
        QCOMPARE(item(QStringLiteral("placeSearchField"))->property("text").toString(), QStringLiteral("Łódź"));
        item(QStringLiteral("placeSearchField"))->setProperty("text", QString());

        // A destination with "ß": the station at once, the planner's places after the pause.
        QVERIFY(m_driver.typeInto(QStringLiteral("placeSearchField"), QStringLiteral("Gumpendorfer Straße")));
        QCOMPARE(item(QStringLiteral("placeSearchField"))->property("text").toString(), QStringLiteral("Gumpendorfer Straße"));
        QTRY_VERIFY(item(QStringLiteral("placeRow_station-60200470")));
        const bool remote = m_driver.advanceUntil([this] { return item(QStringLiteral("placeRow_head-remote")) && !item(QStringLiteral("remoteSpinner")); },
                                                   30'000);
        QVERIFY(remote);
        // The stop that is also a station hit is not listed twice.
        QTRY_VERIFY(item(QStringLiteral("placeRow_remote-1-60201950-Wien, Gumpendorfer Gürtel")));
        QVERIFY(!item(QStringLiteral("placeRow_remote-1-60200470-Wien, Gumpendorfer Straße")));
        QTest::qWait(200);
        saveSizes(prefix + QStringLiteral("picker_sections"));

        // Enter takes the station; without a position fix the search fails with its reason.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(item(QStringLiteral("routeError")));
        QVERIFY(m_driver.waitSettled());
        QCOMPARE(planner()->to()->diva(), std::optional<int>(kGumpendorfer));
        QCOMPARE(m_driver.app()->favorites()->recentPlaces().constFirst().diva(), std::optional<int>(kGumpendorfer));
        QTest::qWait(200);
        save(prefix + QStringLiteral("error"));

        // With a fix, "Try again" finds the connections.
        m_driver.app()->scope()->location()->startNow();
        QVERIFY(m_source);
        m_source->deliver(48.1975, 16.3450);
        QTRY_VERIFY(m_driver.app()->scope()->location()->hasFix());
        QVERIFY(click(QStringLiteral("retryButton")));
        QVERIFY(m_driver.advanceUntil([this] { return item(QStringLiteral("tripCard2")) != nullptr; }, 30'000));
        QVERIFY(item(QStringLiteral("routeLiveText")));
        QCOMPARE(planner()->watchers(), 1);
        QVERIFY(item(QStringLiteral("disruptionBox")));
        QVERIFY(item(QStringLiteral("delayChip")));
        QVERIFY(item(QStringLiteral("tagChip")));
        QTest::qWait(300);
        saveSizes(prefix + QStringLiteral("results"));
        QQuickItem* list = item(QStringLiteral("routeList"));
        list->setProperty("contentY", std::max(0.0, list->property("contentHeight").toReal() - list->height()));
        QTRY_VERIFY(item(QStringLiteral("laterButton")));
        // The scroll bar, built after the first frame, is on the list and shows its place.
        QQuickItem* bar = item(QStringLiteral("routeScrollBar"));
        QVERIFY(bar);
        QCOMPARE(bar->parentItem(), list);
        QTRY_VERIFY2(std::abs(bar->property("position").toReal() + bar->property("size").toReal() - 1.0) < 0.01,
                     qPrintable(QStringLiteral("%1 + %2").arg(bar->property("position").toReal()).arg(bar->property("size").toReal())));
        QVERIFY(bar->property("size").toReal() < 1.0);
        QTest::qWait(200);
        save(prefix + QStringLiteral("results_end"));

        // The list where the user left it, over a tick and the planner's live refresh: no card,
        // chip or piece of a leg strip is built again, and the list stays put.
        const int queries = m_driver.server().requestCount(kTripPath);
        const qreal scrolled = list->property("contentY").toReal();
        QMap<QString, int> built;
        const QStringList kept{QStringLiteral("tripCard1"), QStringLiteral("tagChip"), QStringLiteral("delayChip"),
                               QStringLiteral("stripDelay")};
        std::function<void(int)> step = [&](int i) {
            if (i == kept.size()) {
                QVERIFY(m_driver.advanceUntil([&] { return m_driver.server().requestCount(kTripPath) > queries; },
                                              70'000, 5000));
                QVERIFY(m_driver.advanceUntil([&] { return !planner()->loading(); }, 5000));
                return;
            }
            built[kept.at(i)] = m_driver.itemsBuiltDuring(kept.at(i), [&] { step(i + 1); });
        };
        step(0);
        for (const QString& name : kept) QVERIFY2(built.value(name) == 0, qPrintable(name));
        QCOMPARE(list->property("contentY").toReal(), scrolled);
        list->setProperty("contentY", 0);
        QCOMPARE(AppDriver::find(item(QStringLiteral("tripCard0")), QStringLiteral("footerStart"), true)->property("text").toString(),
                 english ? QStringLiteral("from Zieglergasse") : QStringLiteral("ab Zieglergasse"));

        // A card opens its trip.
        const int depth = m_driver.depth();
        const Trip first = planner()->trips().constFirst();
        QVERIFY(click(QStringLiteral("tripCard0")));
        QTRY_COMPARE(m_driver.depth(), depth + 1);
        QTRY_VERIFY(item(QStringLiteral("tripDetailScreen")));
        QCOMPARE(item(QStringLiteral("tripDetailScreen"))->property("trip").value<Trip>().planKey(), first.planKey());
        QVERIFY(m_driver.waitSettled());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_driver.depth(), depth);
        QVERIFY(m_driver.waitSettled());

        // F5 searches again; away from the tab the live refresh stops.
        bool searching = false;
        const QMetaObject::Connection watch =
            connect(planner(), &PlannerController::changed, this, [&] { searching = searching || planner()->loading(); });
        m_window->requestActivate();
        QTRY_VERIFY(m_window->isActive());
        QTest::keyClick(m_window, Qt::Key_F5);
        disconnect(watch);
        QVERIFY(searching);
        QVERIFY(m_driver.advanceUntil([this] { return !planner()->loading(); }, 30'000));
        QVERIFY(item(QStringLiteral("tripCard2")));
        m_driver.app()->scope()->shell()->go(ShellController::Lines);
        QTRY_COMPARE(planner()->watchers(), 0);
        m_driver.app()->scope()->shell()->go(ShellController::Route);
        QTRY_COMPARE(planner()->watchers(), 1);

        // A chosen time: the row makes room for "back to now" at its end, which returns to now.
        QVERIFY(!item(QStringLiteral("backToNow")));
        planner()->setTime(QDateTime::fromMSecsSinceEpoch(m_driver.clock().nowMs()).addSecs(2 * 3600));
        QTRY_VERIFY(item(QStringLiteral("backToNow")));
        QVERIFY(m_driver.waitSettled());
        QQuickItem* row = item(QStringLiteral("timeRow"));
        QQuickItem* back = item(QStringLiteral("backToNow"));
        const QRectF rowRect = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        const QRectF backRect = back->mapRectToScene(QRectF(0, 0, back->width(), back->height()));
        QCOMPARE(backRect.left(), rowRect.right() + 8);
        QCOMPARE(backRect.right(), row->parentItem()->mapToScene(QPointF(row->parentItem()->width(), 0)).x());
        QCOMPARE(backRect.height(), rowRect.height());
        save(prefix + QStringLiteral("time_set"));
        QVERIFY(click(QStringLiteral("backToNow")));
        QTRY_VERIFY(!item(QStringLiteral("backToNow")));
        QVERIFY(!planner()->time());
        QCOMPARE(item(QStringLiteral("timeRow"))->width(), row->parentItem()->width());

        // With a fix, a recent stop in the picker shows its station's lines and its distance.
        QVERIFY(click(QStringLiteral("routeFrom")));
        QTRY_VERIFY(item(QStringLiteral("recentTile")));
        QVERIFY(m_driver.waitSettled());
        QObject* tile = item(QStringLiteral("recentTile"))->property("model").value<QObject*>();
        QVERIFY(tile);
        QVERIFY(!tile->property("lines").toStringList().isEmpty());
        QVERIFY(!tile->property("distanceText").toString().isEmpty());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_driver.depth(), 1);
    }
};

QTEST_MAIN(TestRouteTab)
#include "test_route_tab.moc"
