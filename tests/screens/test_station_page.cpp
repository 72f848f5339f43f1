// The station screen as a user sees it, the whole application against the fake operator
// server: opened from the search, a kind pill, the timetable with a picked time and later
// departures, a two-line widget pin, "To here"; then the empty board and the error view of
// two other stations; a favourite that cannot be saved; a terminus whose platform notice is
// listed as a line without times. Screenshots light and dark, German and English.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrlQuery>
#include <QtTest>

#include "api/realtime_api.h"
#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "data/station_repository.h"
#include "fake_position_source.h"
#include "fake_server.h"
#include "monitor_answers.h"
#include "screenshot.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "services/monitor_feed.h"
#include "services/planner_controller.h"
#include "services/shell_controller.h"
#include "virtual_clock.h"
#include "widgets/hover_tip.h"
#include "widgets/keyed_rows.h"
#include "widgets/snack_host.h"

namespace {

constexpr int kStephansplatz = 60201234;
constexpr int kStephansplatzStop = 4711;
constexpr int kKarlsplatz = 60200657;  // answers with an empty board
constexpr int kPraterstern = 60200905;  // its board fails
constexpr int kSiebenhirten = 60201235;  // a terminus: one line listed only with a platform notice

const QString kMonitor = QStringLiteral("/ogd_realtime/monitor");
const QString kBoard = QStringLiteral("/ogd_routing/XML_DM_REQUEST");
const QString kTrip = QStringLiteral("/ogd_routing/XML_TRIP_REQUEST2");

QCoro::Task<std::shared_ptr<const StationRepository>> fewStations() {
    const QByteArray json = R"({
      "generated": "test",
      "lines": {"U1": ["metro", "E20A16", "FFFFFF"], "U3": ["metro", "EE7D00", "FFFFFF"],
                "U4": ["metro", "319F49", "FFFFFF"], "1A": ["bus", "0A295D", "FFFFFF"],
                "2": ["tram", "C00808", "FFFFFF"], "1": ["tram", "C00808", "FFFFFF"],
                "N25": ["night", "0A295D", "FFFFFF"], "U6": ["metro", "9D6830", "FFFFFF"]},
      "stations": [[60201234, "Stephansplatz", 48.2085, 16.3725, ["U1", "U3", "1A"]],
                   [60200657, "Karlsplatz", 48.2003, 16.3699, ["U1", "U4", "2"]],
                   [60201095, "Schwedenplatz", 48.2116, 16.3779, ["U1", "U4", "1", "2", "N25"]],
                   [60200905, "Praterstern", 48.2188, 16.3921, ["U1", "2"]],
                   [60201235, "Siebenhirten", 48.1299, 16.3097, ["U6"]]],
      "routes": {"U1": [["Leopoldau", [60200657, 60201234, 60201095, 60200905]],
                        ["Oberlaa", [60200905, 60201095, 60201234, 60200657]]],
                 "2": [["Dornbach", [60200905, 60201095, 60200657]]]}
    })";
    co_return StationRepository::assemble(QJsonDocument::fromJson(json).object(), std::nullopt, nullptr);
}

MonitorDeparture in(int minutes) { return {minutes, {}, {}, std::nullopt}; }
// A run with its planned time, as most boards give it: it keeps its chip from load to load.
MonitorDeparture at(int minutes) {
    const QDateTime t = AppDriver::kStart.addSecs(minutes * 60);
    return {std::nullopt, t, t, std::nullopt};
}

const char* const kLongNotice =
    "Haltestelle Stadionbrücke im Rahmen des Straßenbahn-Neubaus der Linie 18 aufgelassen, bitte "
    "weichen Sie auf die Ersatzhaltestelle in der Engerthstraße aus";

// Stephansplatz: two metro directions and a bus, with a notice on U1 (and with `u3`, one on
// the U3 listed first); Karlsplatz: nothing running; everything else one bus.
QByteArray monitorBoards(const FakeRequest& request, bool u3 = false) {
    QList<MonitorBoard> boards;
    for (const QString& id : request.values(QStringLiteral("diva"))) {
        if (id.toInt() == kKarlsplatz) {
            boards.append({id, {}});
        } else if (id.toInt() == kSiebenhirten) {
            // The notice's only departure has no time at all.
            boards.append({id,
                           {{"U6", "ALLE ZÜGE GLEIS 1 ", "R", "ptMetro", {MonitorDeparture{}}},
                            {"U6", "FLORIDSDORF", "H", "ptMetro", {in(3), in(8), in(13)}}}});
        } else if (id.toInt() == kStephansplatz) {
            boards.append({id,
                           {{"U1", "Leopoldau", "H", "ptMetro", {at(1), at(4), at(8), at(12), at(16), at(20), at(24), at(28)}},
                            {"U1", "Oberlaa", "R", "ptMetro", {in(2), in(6), in(11)}},
                            {"U3", "Ottakring", "H", "ptMetro", {in(3), in(9)}},
                            {"1A", "Schottentor", "H", "ptBusCity", {in(5), in(17)}}}});
        } else {
            boards.append({id, {{"13A", "Hauptbahnhof", "H", "ptBusCity", {in(4)}}}});
        }
    }
    QJsonObject answer = QJsonDocument::fromJson(monitorAnswer(boards)).object();
    QJsonObject data = answer.value("data").toObject();
    // Stephansplatz's platforms carry a stop number, which its stop notice names.
    QJsonArray monitors = data.value("monitors").toArray();
    for (QJsonValueRef monitor : monitors) {
        QJsonObject m = monitor.toObject();
        QJsonObject stop = m.value("locationStop").toObject();
        QJsonObject properties = stop.value("properties").toObject();
        if (properties.value("name").toString() != QString::number(kStephansplatz)) continue;
        properties.insert("attributes", QJsonObject{{"rbl", kStephansplatzStop}});
        stop.insert("properties", properties);
        m.insert("locationStop", stop);
        monitor = m;
    }
    data.insert("monitors", monitors);
    QJsonArray infos{QJsonObject{{"name", "stoerung_u1"},
                                                       {"refTrafficInfoCategoryId", 2},
                                                       {"title", "U1: Verspätungen"},
                                                       {"description", "Wegen eines Polizeieinsatzes kommt es zu Verzögerungen."},
                                                       {"relatedLines", QJsonArray{"U1"}}},
                                           // A stop notice as the operator sends many: its
                                           // description repeats its long title.
                                           QJsonObject{{"name", "hinweis_stadionbruecke"},
                                                       {"refTrafficInfoCategoryId", 3},
                                                       {"title", kLongNotice},
                                                       {"description", kLongNotice},
                                                       {"relatedStops", QJsonArray{kStephansplatzStop}}}};
    if (u3)
        infos.prepend(QJsonObject{{"name", "stoerung_u3"},
                                  {"refTrafficInfoCategoryId", 2},
                                  {"title", "U3: Kurzführung"},
                                  {"description", "Die U3 fährt nur zwischen Ottakring und Volkstheater."},
                                  {"relatedLines", QJsonArray{"U3"}}});
    data.insert("trafficInfos", infos);
    answer.insert("data", data);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// The planner's departure board from the asked minute on: a tram every 25 minutes, every
// third one 3 minutes late, so that the list reaches past midnight.
QByteArray plannerBoard(const FakeRequest& request) {
    const QDateTime from(QDate::fromString(request.value(QStringLiteral("itdDate")), QStringLiteral("yyyyMMdd")),
                         QTime::fromString(request.value(QStringLiteral("itdTime")), QStringLiteral("HHmm")));
    auto stamp = [](const QDateTime& t) {
        return QJsonObject{{"year", QString::number(t.date().year())}, {"month", QString::number(t.date().month())},
                           {"day", QString::number(t.date().day())},   {"hour", QString::number(t.time().hour())},
                           {"minute", QString::number(t.time().minute())}};
    };
    QJsonArray list;
    for (int i = 0; i < 30; ++i) {
        const QDateTime planned = from.addSecs(qint64(i) * 25 * 60);
        QJsonObject o{{"dateTime", stamp(planned)},
                      {"platformName", i % 2 ? "2" : "1"},
                      {"servingLine", QJsonObject{{"number", "U1"}, {"symbol", "U1"}, {"motType", "2"},
                                                  {"direction", i % 2 ? "Oberlaa" : "Leopoldau"}}}};
        o["realDateTime"] = stamp(planned.addSecs(i % 3 == 1 ? 180 : 0));
        list.append(o);
    }
    return QJsonDocument(QJsonObject{{"departureList", list}}).toJson(QJsonDocument::Compact);
}

QQuickItem* find(QQuickItem* root, const QString& name) { return AppDriver::find(root, name, true); }

}  // namespace

class TestStationPage : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    QQuickWindow* m_window = nullptr;
    FakePositionSource* m_source = nullptr;
    bool m_u3Notice = false;

    QQuickItem* item(const QString& name) { return m_driver.item(name); }
    bool click(const QString& name) { return m_driver.click(name); }
    bool click(QQuickItem* target) { return m_driver.click(target); }
    int requests(const QString& path) { return m_driver.server().requestCount(path); }
    void save(const QString& name) { QVERIFY(!m_driver.save(name).isNull()); }
    void saveSizes(const QString& name) { QVERIFY(m_driver.saveSizes(name)); }
    // Journey searches: each asks the planner three ways, once for the fastest trips.
    int searches() {
        int n = 0;
        for (const FakeRequest& r : m_driver.server().requests())
            if (r.path == kTrip && r.value(QStringLiteral("routeType")) == QLatin1String("LEASTTIME")) ++n;
        return n;
    }

    bool startWith(const QString& mode, const QString& language) {
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.loadRepository = [] { return fewStations(); };
        options.positionSource = [this](QObject* parent) {
            m_source = new FakePositionSource(parent);
            return m_source;
        };
        if (!m_driver.start(mode, language, options)) return false;
        m_window = m_driver.window();
        return true;
    }

    // The station search without a pick callback opens the station it lists first.
    void openThroughSearch(const QString& typed) {
        QVERIFY(QMetaObject::invokeMethod(m_window, "openStationSearch", Q_ARG(QVariant, QVariant()),
                                          Q_ARG(QVariant, QString())));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationSearchField")));
        QVERIFY(m_driver.waitSettled());
        QVERIFY(m_driver.typeInto(QStringLiteral("stationSearchField"), typed));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationResult0")));
        QVERIFY(Screens::waitForFrame(m_window));
        QVERIFY(click(QStringLiteral("stationResult0")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationScreen")));
        QVERIFY(m_driver.waitSettled());
    }
    QQuickItem* screen() { return item(QStringLiteral("stationScreen")); }
    // The compact notice card whose heading begins with `heading`, and its model.
    QQuickItem* noticeCard(const QString& heading) {
        for (QQuickItem* label : m_driver.allItems(QStringLiteral("compactHeading"))) {
            if (!label->isVisible() || !label->property("text").toString().startsWith(heading)) continue;
            for (QQuickItem* up = label; up; up = up->parentItem())
                if (up->property("model").value<QObject*>() && up->property("compact").toBool()) return up;
        }
        return nullptr;
    }
    static QObject* cardModel(QQuickItem* card) { return card->property("model").value<QObject*>(); }
    QObject* model() { return screen()->property("model").value<QObject*>(); }
    // Scrolls the board so that `target` sits near the top.
    void scrollTo(QQuickItem* target) {
        QQuickItem* list = item(QStringLiteral("stationList"));
        QVERIFY(list && target);
        QVERIFY(m_driver.scrollTo(list, target, 8));
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_driver.setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == kMonitor) {
                if (r.values(QStringLiteral("diva")).contains(QString::number(kPraterstern))) return FakeResponse::text(500);
                return FakeResponse::json(monitorBoards(r, m_u3Notice));
            }
            if (r.path == kBoard) {
                if (r.value(QStringLiteral("name_dm")) == QString::number(kKarlsplatz))
                    return FakeResponse::json(R"({"departureList": []})");
                return FakeResponse::json(plannerBoard(r));
            }
            if (r.path == kTrip) return FakeResponse::json(R"({"trips":[]})");
            return std::nullopt;
        });
    }
    void cleanup() {
        m_u3Notice = false;
        m_driver.stop();
        m_window = nullptr;
        m_source = nullptr;
    }

    void station_data() { Screens::addLooks(); }
    void station() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QVERIFY(startWith(mode, language));
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("station_%1_%2_").arg(mode, language);
        FavoritesStore* store = m_driver.app()->favorites();
        m_driver.app()->scope()->location()->startNow();
        QVERIFY(m_source);
        m_source->deliver(48.2080, 16.3700);
        QTRY_VERIFY(m_driver.app()->scope()->location()->hasFix());
        m_window->resize(1000, 900);  // wider than the readable width

        // The favourites tab's own pull-to-refresh stays alive under the pages opened from it.
        m_driver.app()->scope()->shell()->go(ShellController::Favorites);
        QVERIFY(m_driver.waitForItem(QStringLiteral("favoritesScreen")));

        // The live board: walking line, notice, pills, one card per line and direction.
        openThroughSearch(QStringLiteral("stephans"));
        QCOMPARE(screen()->property("title").toString(), QStringLiteral("Stephansplatz"));
        QTRY_VERIFY(item(QStringLiteral("directionCard3")));
        QVERIFY(item(QStringLiteral("walkLine")));
        QVERIFY(item(QStringLiteral("compactHeading")));
        QVERIFY(item(QStringLiteral("updatedText")));
        QVERIFY(item(QStringLiteral("filterPill2")));
        QVERIFY(!item(QStringLiteral("filterPill3")));  // All, U-Bahn, Bus
        QQuickItem* body = item(QStringLiteral("directionCard0"))->parentItem();
        QVERIFY(body->width() <= 640);
        QCOMPARE(body->x(), (m_window->width() - body->width()) / 2);
        QTest::qWait(400);  // countdowns finish their roll
        saveSizes(prefix + QStringLiteral("live"));
        m_window->resize(1000, 900);

        // A notice whose title is cut opens on a tap and shows the whole title; one whose
        // whole text shows offers nothing to open. An open card stays open over a reload.
        QQuickItem* longCard = noticeCard(QStringLiteral("Haltestelle Stadionbrücke"));
        QQuickItem* shortCard = noticeCard(QStringLiteral("U1: Verspätungen"));
        QVERIFY(longCard && shortCard);
        QQuickItem* longHeading = find(longCard, QStringLiteral("compactHeading"));
        QVERIFY(longHeading->property("truncated").toBool());
        QVERIFY(find(longCard, QStringLiteral("expandIcon")));
        QVERIFY(!find(shortCard, QStringLiteral("expandIcon")));
        const qreal shortHeight = shortCard->height();
        QVERIFY(click(shortCard));
        QVERIFY(!cardModel(shortCard)->property("expanded").toBool());
        QCOMPARE(shortCard->height(), shortHeight);
        const qreal closedHeight = longCard->height();
        QVERIFY(click(longCard));
        QVERIFY(cardModel(longCard)->property("expanded").toBool());
        QTRY_VERIFY(!longHeading->property("truncated").toBool());
        QVERIFY(longHeading->property("lineCount").toInt() > 1);
        QTRY_VERIFY(longCard->height() > closedHeight);
        auto* board = model()->property("feed").value<MonitorFeed*>();
        QVERIFY(board);
        const int loads = requests(kMonitor);
        QVERIFY(m_driver.advanceUntil([&] { return requests(kMonitor) > loads && !board->loading(); }, 60'000));
        longCard = noticeCard(QStringLiteral("Haltestelle Stadionbrücke"));
        QVERIFY(longCard && cardModel(longCard)->property("expanded").toBool());
        QVERIFY(!find(longCard, QStringLiteral("compactHeading"))->property("truncated").toBool());
        saveSizes(prefix + QStringLiteral("notice_open"));
        QVERIFY(!find(longCard, QStringLiteral("compactHeading"))->property("truncated").toBool());
        m_window->resize(1000, 900);
        QVERIFY(click(longCard));
        QTRY_VERIFY(find(longCard, QStringLiteral("compactHeading"))->property("truncated").toBool());
        QVERIFY(find(longCard, QStringLiteral("expandIcon")));

        // What the user holds stays over a tick and a feed load that lists a new notice
        // before it: the opened notice, the chip strip flicked to its later chips with a
        // chip's tooltip open, and a press on that chip, which opens its ride when released.
        // Nothing is built anew.
        m_window->resize(430, 900);
        QVERIFY(Screens::waitForFrame(m_window));  // laid out at the narrow width
        QVERIFY(click(longCard));
        QTRY_VERIFY(cardModel(longCard)->property("expanded").toBool());
        QQuickItem* card = item(QStringLiteral("directionCard0"));
        scrollTo(card);
        QVERIFY(Screens::waitForFrame(m_window));
        QQuickItem* strip = find(card, QStringLiteral("chipStrip"));
        QVERIFY(strip);
        QTRY_VERIFY(strip->property("contentWidth").toReal() > strip->width());
        const qreal flicked = strip->property("contentWidth").toReal() - strip->width();
        strip->setProperty("contentX", flicked);
        QVERIFY(Screens::waitForFrame(m_window));
        QQuickItem* chip = find(card, QStringLiteral("timeChip6"));
        QVERIFY(chip);
        QVERIFY(AppDriver::inWindow(m_window, chip));
        // A chip's tip shows beside it, over none of its card's own texts and chips.
        QList<QQuickItem*> cardTexts;
        for (const char* name : {"cardBadge", "cardTowards", "cardSubtitle", "cardCountdown", "timeChip5", "timeChip7"})
            cardTexts << find(card, QString::fromLatin1(name));
        const QString chipFault = m_driver.tipFault(chip, cardTexts);
        QVERIFY2(chipFault.isEmpty(), qPrintable(chipFault));
        QVERIFY(!m_driver.hoverForTip(chip).isEmpty());
        QElapsedTimer tipShown;
        tipShown.start();
        QCOMPARE(m_driver.toolTipText(), chip->property("modelData").toMap().value(QStringLiteral("tooltip")).toString());
        QVERIFY(m_driver.press(chip));
        const int reloads = requests(kMonitor);
        const QPointer<QQuickItem> opened(longCard);
        int built = 0;
        // Of the notices, only the new one is built.
        const int notices = m_driver.itemsBuiltDuring(QStringLiteral("compactHeading"), [&] {
            built = m_driver.itemsBuiltDuring({"directionCard0", "timeChip0", "timeChip6", "filterPill1"}, [&] {
                m_u3Notice = true;
                m_driver.advance(15'000);
                QVERIFY(m_driver.advanceUntil([&] { return requests(kMonitor) > reloads && !board->loading(); }, 30'000));
            });
        });
        QCOMPARE(built, 0);
        QCOMPARE(notices, 1);
        QCOMPARE(model()->property("notices").value<KeyedRows*>()->count(), 3);
        QVERIFY(opened && cardModel(opened)->property("expanded").toBool());
        QCOMPARE(strip->property("contentX").toReal(), flicked);
        // Still shown, unless its own time ran out meanwhile.
        QVERIFY(!m_driver.toolTip().isEmpty() || tipShown.elapsed() >= HoverTip::kTimeoutMs);
        QVERIFY(chip->property("pressed").toBool());
        save(prefix + QStringLiteral("held"));
        const int before = m_driver.depth();
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, AppDriver::centre(chip));
        QTRY_VERIFY(item(QStringLiteral("journeyScreen")));
        QCOMPARE(m_driver.depth(), before + 1);
        QVERIFY(m_driver.waitSettled());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_driver.depth(), before);
        QVERIFY(m_driver.waitSettled());
        QTest::mouseMove(m_window, QPoint(5, m_window->height() - 5));
        item(QStringLiteral("stationList"))->setProperty("contentY", 0);
        QVERIFY(click(longCard));
        QTRY_VERIFY(!cardModel(longCard)->property("expanded").toBool());
        m_window->resize(1000, 900);

        // Either refresh key reloads the board, once, through this page's pull-to-refresh
        // alone: the favourites tab under the page stays still.
        auto* feed = model()->property("feed").value<MonitorFeed*>();
        QVERIFY(feed);
        QQuickItem* ownPull = find(screen(), QStringLiteral("pullToRefresh"));
        const QList<QQuickItem*> pulls = m_driver.allItems(QStringLiteral("pullToRefresh"));
        QVERIFY(pulls.size() >= 2 && pulls.contains(ownPull));
        RealtimeApi* realtime = m_driver.app()->realtime();
        const double tokens = realtime->tokens();
        for (const QKeyCombination press : {QKeyCombination(Qt::Key_F5), Qt::ControlModifier | Qt::Key_R}) {
            QVERIFY(m_driver.advanceUntil([feed] { return !feed->loading(); }, 60'000));
            std::vector<std::unique_ptr<QSignalSpy>> spies;
            for (QQuickItem* pull : pulls) spies.push_back(std::make_unique<QSignalSpy>(pull, SIGNAL(refresh())));
            QVERIFY(m_driver.pressKey(press.key(), press.keyboardModifiers()));
            QVERIFY(feed->loading());
            for (qsizetype i = 0; i < pulls.size(); ++i) QCOMPARE(spies[i]->size(), pulls[i] == ownPull ? 1 : 0);
        }
        // The realtime budget those loads spent comes back before the rest.
        QVERIFY(m_driver.advanceUntil([&] { return !feed->loading() && realtime->tokens() >= tokens; }, 120'000));

        // A header badge: its tooltip names the line's route, a tap opens the line.
        QQuickItem* badge = item(QStringLiteral("headerBadge_U1"));
        QVERIFY(badge);
        QVERIFY(!m_driver.hoverForTip(badge).isEmpty());
        QCOMPARE(m_driver.toolTipText(), english ? QStringLiteral("Line U1 route") : QStringLiteral("Linienverlauf U1"));
        const int depth = m_driver.depth();
        QVERIFY(click(badge));
        QTRY_COMPARE(m_driver.depth(), depth + 1);
        QVERIFY(m_driver.waitSettled());
        QVERIFY(click(QStringLiteral("backButton")));
        QTRY_COMPARE(m_driver.depth(), depth);
        QVERIFY(m_driver.waitSettled());
        QTest::mouseMove(m_window, QPoint(5, m_window->height() - 5));

        // At the narrow width the favourite star's tip shows beside it, over neither the other
        // buttons nor the station's name, and goes by itself while the pointer rests.
        m_window->resize(430, 900);
        item(QStringLiteral("stationList"))->setProperty("contentY", 0);
        QVERIFY(Screens::waitForFrame(m_window));
        QQuickItem* star = item(QStringLiteral("favoriteButton"));
        const QList<QQuickItem*> header{item(QStringLiteral("pinButton")), item(QStringLiteral("backButton")),
                                        item(QStringLiteral("stationName")), item(QStringLiteral("walkLine"))};
        const QString starFault = m_driver.tipFault(star, header, mode == QLatin1String("light") && !english);
        QVERIFY2(starFault.isEmpty(), qPrintable(starFault));
        QVERIFY(!m_driver.hoverForTip(star).isEmpty());
        save(prefix + QStringLiteral("favorite_tip"));
        QTest::mouseMove(m_window, QPoint(5, m_window->height() - 5));
        m_window->resize(1000, 900);

        // The map button: the station's name over a map around it, starting with its board.
        QVERIFY(click(QStringLiteral("mapButton")));
        QTRY_VERIFY(item(QStringLiteral("nearbyMapPage")));
        QCOMPARE(item(QStringLiteral("nearbyMapPage"))->property("title").toString(), QStringLiteral("Stephansplatz"));
        QCOMPARE(item(QStringLiteral("nearbyMapPage"))->property("monitors").toMap().size(), 1);
        QVERIFY(m_driver.waitSettled());
        // Escape goes back, like the back button.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_driver.depth(), depth);
        QVERIFY(m_driver.waitSettled());

        // The bus pill keeps the bus alone.
        QVERIFY(click(QStringLiteral("filterPill2")));
        QTRY_VERIFY(!item(QStringLiteral("directionCard1")));
        QCOMPARE(model()->property("cards").value<QObject*>()->property("count").toInt(), 1);

        // The nearby block under the board.
        QTRY_VERIFY(item(QStringLiteral("nearbyCard0")));
        // Its station cards follow their own feed: the neighbour's departures arrive.
        QVERIFY(m_driver.advanceUntil([this] { return !find(item(QStringLiteral("nearbyCard0")), QStringLiteral("stationStatus")); },
                                      60'000));
        scrollTo(item(QStringLiteral("nearbyOptions")));
        QTest::qWait(300);
        save(prefix + QStringLiteral("nearby"));
        item(QStringLiteral("stationList"))->setProperty("contentY", 0);

        // Timetable: loads at once, then a picked time (tomorrow) loads again.
        const int boards = requests(kBoard);
        QVERIFY(click(find(item(QStringLiteral("modeTabs")), QStringLiteral("pillSegment1"))));
        QTRY_VERIFY(item(QStringLiteral("scheduleRow0")));
        QCOMPARE(requests(kBoard), boards + 1);
        QVERIFY(click(QStringLiteral("scheduleTime")));
        QTRY_VERIFY(item(QStringLiteral("confirmButton")));
        QTest::qWait(350);
        // A day's tap restyles the sheet's pills, which stay.
        QCOMPARE(m_driver.itemsBuiltDuring({"day0", "day1", "chip0"}, [&] {
            QVERIFY(click(QStringLiteral("day1")));
            QTRY_VERIFY(item(QStringLiteral("day1"))->property("selected").toBool());
        }), 0);
        QVERIFY(click(QStringLiteral("confirmButton")));
        QTRY_COMPARE(requests(kBoard), boards + 2);
        QTRY_VERIFY(!model()->property("scheduleLoading").toBool());
        const QString button = item(QStringLiteral("scheduleTime"))->property("text").toString();
        QVERIFY2(button.contains(english ? QStringLiteral("tomorrow") : QStringLiteral("morgen"), Qt::CaseInsensitive),
                 qPrintable(button));
        // Rows past midnight carry the day header; the late ones are amber.
        QTRY_VERIFY(item(QStringLiteral("dayHeader")));
        QQuickItem* list = item(QStringLiteral("stationList"));
        scrollTo(item(QStringLiteral("dayHeader")));
        list->setProperty("contentY", std::max(0.0, list->property("contentY").toReal() - 140));
        QTest::qWait(300);
        saveSizes(prefix + QStringLiteral("timetable"));

        // Later departures ask again from the last row.
        scrollTo(item(QStringLiteral("laterDepartures")));
        QTest::qWait(100);
        QVERIFY(click(QStringLiteral("laterDepartures")));
        QTRY_COMPARE(requests(kBoard), boards + 3);
        QTRY_VERIFY(!model()->property("scheduleLoading").toBool());
        item(QStringLiteral("stationList"))->setProperty("contentY", 0);
        QTest::qWait(100);

        // A pin with two lines; the sheet lists it when opened again.
        QVERIFY(click(QStringLiteral("pinButton")));
        QTRY_VERIFY(item(QStringLiteral("pinChip_U3")));
        QTest::qWait(350);
        QVERIFY(click(QStringLiteral("pinChip_U3")));
        QVERIFY(click(QStringLiteral("pinChip_U1")));
        QVERIFY(click(QStringLiteral("pinSave")));
        QTRY_COMPARE(store->pins().size(), 1);
        QCOMPARE(store->pins().first().lines(), (QStringList{"U3", "U1"}));
        QTRY_VERIFY(!item(QStringLiteral("pinSave")));
        QVERIFY(click(QStringLiteral("pinButton")));
        QTRY_VERIFY(item(QStringLiteral("pinSaved0")));
        QTest::qWait(350);
        saveSizes(prefix + QStringLiteral("pinsheet"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("pinSave")));
        // The sheet took that Escape: the station stays.
        QVERIFY(item(QStringLiteral("stationScreen")));

        // "To here": the route tab of the home frame, searching once from here.
        const int trips = searches();
        QVERIFY(click(QStringLiteral("toHere")));
        QTRY_COMPARE(m_driver.depth(), 1);
        QVERIFY(m_driver.waitSettled());
        QCOMPARE(m_driver.app()->scope()->shell()->index(), 1);
        PlannerController* planner = m_driver.app()->scope()->planner();
        QCOMPARE(planner->to()->diva(), std::optional<int>(kStephansplatz));
        QCOMPARE(planner->from()->type(), PlaceType::currentLocation);
        QTRY_COMPARE(searches(), trips + 1);
        QTest::qWait(200);
        QCOMPARE(searches(), trips + 1);

        // A station with nothing running.
        openThroughSearch(QStringLiteral("karls"));
        // The line screen opened above asked for Praterstern's failing board too: the client
        // may wait out its back-off first.
        QVERIFY(m_driver.advanceUntil([this] { return item(QStringLiteral("liveEmpty")) != nullptr; }, 60'000));
        QVERIFY(!item(QStringLiteral("filterStrip")));
        QTest::qWait(300);
        save(prefix + QStringLiteral("empty"));
        // Its timetable lists nothing either: the note keeps the room from the time chip above
        // it that the lists' other empty notes keep from what is above them.
        QVERIFY(click(find(item(QStringLiteral("modeTabs")), QStringLiteral("pillSegment1"))));
        QVERIFY(m_driver.waitForItem(QStringLiteral("scheduleEmpty")));
        QQuickItem* timeChip = item(QStringLiteral("scheduleTime"));
        QVERIFY(timeChip);
        const auto gapUnderChip = [&] {
            const qreal chipBottom = timeChip->mapToScene(QPointF(0, timeChip->height())).y();
            return item(QStringLiteral("scheduleEmpty"))->mapToScene(QPointF(0, 0)).y() - chipBottom;
        };
        QVERIFY(Screens::waitForFrame(m_window));
        QTRY_VERIFY2(gapUnderChip() >= 32, qPrintable(QString::number(gapUnderChip())));
        QTest::qWait(300);
        saveSizes(prefix + QStringLiteral("timetable_empty"));
        QVERIFY2(gapUnderChip() >= 32, qPrintable(QString::number(gapUnderChip())));

        // A station whose board fails: the error view with its retry.
        QVERIFY(QMetaObject::invokeMethod(m_window, "popToHome"));
        QVERIFY(m_driver.waitSettled());
        openThroughSearch(QStringLiteral("prater"));
        QVERIFY(m_driver.advanceUntil([this] { return item(QStringLiteral("liveError")) != nullptr; }, 60'000));
        QVERIFY(find(item(QStringLiteral("liveError")), QStringLiteral("retryButton")));
        QTest::qWait(300);
        save(prefix + QStringLiteral("error"));
    }

    // A terminus's board: the line listed only towards "ALLE ZÜGE GLEIS 1" is no direction
    // card but a note with the notices, which stays over a tick and the next loads.
    void terminusNote_data() { Screens::addLooks(); }
    void terminusNote() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QVERIFY(startWith(mode, language));
        openThroughSearch(QStringLiteral("sieben"));
        QCOMPARE(screen()->property("station").value<Station>().diva, kSiebenhirten);
        QTRY_VERIFY(item(QStringLiteral("directionCard0")));
        QVERIFY(!item(QStringLiteral("directionCard1")));
        QCOMPARE(find(item(QStringLiteral("directionCard0")), QStringLiteral("cardTowards"))->property("text").toString(),
                 QStringLiteral("Floridsdorf"));
        QVERIFY(!item(QStringLiteral("filterStrip")));
        QQuickItem* note = item(QStringLiteral("boardNote"));
        QVERIFY(note && note->isVisible());
        QCOMPARE(find(note, QStringLiteral("boardNoteText"))->property("text").toString(), QStringLiteral("Alle Züge Gleis 1"));
        QCOMPARE(find(note, QStringLiteral("boardNoteText"))->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(find(note, QStringLiteral("boardNoteBadge"))->property("line").toString(), QStringLiteral("U6"));
        // Above the mode row, where the station's notices show.
        QVERIFY(note->mapToScene(QPointF(0, note->height())).y() <=
                item(QStringLiteral("modeTabs"))->mapToScene(QPointF(0, 0)).y());

        const int loads = requests(kMonitor);
        QCOMPARE(m_driver.itemsBuiltDuring({"boardNote", "directionCard0"}, [&] {
            QVERIFY(m_driver.advanceUntil([&] { return requests(kMonitor) > loads + 1; }, 60'000, 1000));
        }), 0);
        QCOMPARE(item(QStringLiteral("boardNote")), note);
        QVERIFY(!item(QStringLiteral("directionCard1")));
        QTest::qWait(300);
        saveSizes(QStringLiteral("station_%1_%2_terminus").arg(mode, language));
    }

    // The preferences file cannot be written and the run's first write is a tap on the star:
    // the failure is what the user sees, the star's own message follows it, and the rest of
    // the run is quiet about further failures.
    void unsavedFavorite_data() { Screens::addLooks(); }
    void unsavedFavorite() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        const bool english = language == QLatin1String("en");
        QVERIFY(startWith(mode, language));
        // A folder where the file is: nothing can be written there any more.
        const QString path = m_driver.preferencesPath();
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path + QStringLiteral("/held")));
        const Station* station = m_driver.app()->repository()->byDiva(kStephansplatz);
        QVERIFY(station);
        QVERIFY(QMetaObject::invokeMethod(m_window, "openStation", Q_ARG(QVariant, QVariant::fromValue(*station))));
        QVERIFY(m_driver.waitForItem(QStringLiteral("stationScreen")));
        QVERIFY(m_driver.waitSettled());
        QTRY_VERIFY(item(QStringLiteral("directionCard0")));
        QVERIFY(!item(QStringLiteral("snackText")));

        QVERIFY(click(QStringLiteral("favoriteButton")));
        QTest::mouseMove(m_window, QPoint(5, m_window->height() / 2));  // no tooltip over the star
        QVERIFY(m_driver.app()->favorites()->isFavorite(kStephansplatz));
        const QString failed = english ? QStringLiteral("Settings could not be saved – changes last only until Kolvane closes.")
                                       : QStringLiteral("Einstellungen konnten nicht gespeichert werden – Änderungen gelten "
                                                        "nur bis zum Beenden.");
        QTRY_VERIFY(item(QStringLiteral("snackText")));
        QCOMPARE(item(QStringLiteral("snackText"))->property("text").toString(), failed);
        QTest::qWait(300);  // the bar has faded in
        save(QStringLiteral("station_%1_%2_unsaved").arg(mode, language));
        // Up to the end of its time.
        m_driver.advance(SnackHost::kDisplayMs - 1);
        QCOMPARE(item(QStringLiteral("snackText"))->property("text").toString(), failed);

        m_driver.advance(1);
        const QString starred = english ? QStringLiteral("Stephansplatz is now a favorite")
                                        : QStringLiteral("Stephansplatz ist jetzt ein Favorit");
        QTRY_COMPARE(item(QStringLiteral("snackText"))->property("text").toString(), starred);

        // Once told, a later failed write shows the action's message alone.
        QVERIFY(click(QStringLiteral("favoriteButton")));
        QVERIFY(!m_driver.app()->favorites()->isFavorite(kStephansplatz));
        QTRY_COMPARE(item(QStringLiteral("snackText"))->property("text").toString(),
                     english ? QStringLiteral("Removed from favorites") : QStringLiteral("Aus Favoriten entfernt"));
        m_driver.advance(SnackHost::kDisplayMs);
        QTRY_VERIFY(!item(QStringLiteral("snackText")));
        QVERIFY(QFileInfo(path).isDir());
    }
};

QTEST_MAIN(TestStationPage)
#include "test_station_page.moc"
