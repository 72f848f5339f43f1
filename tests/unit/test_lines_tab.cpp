// The pinned lines strip and pin sheet over a real store, and the lines tab over real
// stores fed by the fake operator server: grouping, the query, the collapse rule, the
// metro cards, the banner and what taps and long presses do.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "api/realtime_api.h"
#include "data/station_repository.h"
#include "fake_server.h"
#include "live_services.h"
#include "l10n/l10n.h"
#include "screens/lines/lines_tab.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "services/shell_controller.h"
#include "task_outcome.h"
#include "widgets/haptics.h"
#include "widgets/navigator.h"
#include "widgets/pinned_lines.h"
#include "widgets/snack_host.h"

namespace {

// Path under which withNotices() registers its canned answer on the fake server. It has to equal
// the path the realtime client requests, or the store never sees the notices.
const QString kTraffic = QStringLiteral("/ogd_realtime/trafficInfoList");

// Metro U1 U2 U3, trams 2 and 5, the local railway, S45, `buses` buses 1A, 2A, ..., N25,
// a regional train. Every line has a one-stop route.
std::shared_ptr<const StationRepository> repository(int buses = 4) {
    // The first element of each array is the kind, and it decides the group: WLB has a kind of its
    // own yet is expected among the trams, and REX7 is there to prove that trains stay hidden.
    QJsonObject lines{{"U1", QJsonArray{"metro", "E20A16", "FFFFFF"}}, {"U2", QJsonArray{"metro", "A862A4", "FFFFFF"}},
                      {"U3", QJsonArray{"metro", "EE7D00", "FFFFFF"}}, {"2", QJsonArray{"tram", "C00808", "FFFFFF"}},
                      {"5", QJsonArray{"tram", "C00808", "FFFFFF"}},   {"WLB", QJsonArray{"wlb", "0A295D", "FFFFFF"}},
                      {"S45", QJsonArray{"sbahn", "0089C4", "FFFFFF"}}, {"N25", QJsonArray{"night", "0A295D", "FFFFFF"}},
                      {"REX7", QJsonArray{"train", "E2002A", "FFFFFF"}}};
    // The count is a parameter because 18 and 19 buses lie on either side of the collapse limit.
    // N25 has the night kind and does not add to it.
    for (int i = 1; i <= buses; ++i) lines.insert(QStringLiteral("%1A").arg(i), QJsonArray{"bus", "0A295D", "FFFFFF"});
    QJsonObject routes;
    // Runs after the buses are inserted so that they get a route too. The U1 card's "Anfang ⇄
    // Ende" in networkState() rests on this data.
    for (auto it = lines.begin(); it != lines.end(); ++it)
        routes.insert(it.key(), QJsonArray{QJsonArray{"Ende", QJsonArray{1, 2}}});
    const QJsonObject json{{"generated", "test"},
                           {"lines", lines},
                           {"stations", QJsonArray{QJsonArray{1, "Anfang", 48.2, 16.37, QJsonArray{"U1"}},
                                                   QJsonArray{2, "Ende", 48.21, 16.37, QJsonArray{"U1"}}}},
                           {"routes", routes}};
    return StationRepository::assemble(json, std::nullopt, nullptr);
}

// One row of input for traffic(), which turns it into one entry of the server's answer.
struct Notice {
    int category;  // 1 lift, 2 major, else minor
    QString title;
    QStringList lines;
};

// Wraps the notices in the JSON envelope of the operator's answer. List order is kept, which
// matters where two major notices name the same line and the first has to win; the running number
// gives each entry its own name, n_1, n_2 and so on.
QByteArray traffic(const QList<Notice>& notices) {
    QJsonArray infos;
    int n = 0;
    for (const Notice& notice : notices)
        infos.append(QJsonObject{{"name", QStringLiteral("n_%1").arg(++n)},
                                 {"refTrafficInfoCategoryId", notice.category},
                                 {"title", notice.title},
                                 {"relatedLines", QJsonArray::fromStringList(notice.lines)}});
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", infos}}}}).toJson(QJsonDocument::Compact);
}

// Reads one key from each row as text, so a whole column compares in one check. Booleans come out
// as "true" and "false"; a missing key gives an empty string, so the result has as many entries as
// there are rows.
QStringList field(const QVariantList& rows, const char* key) {
    QStringList out;
    for (const QVariant& r : rows) out << r.toMap().value(QLatin1String(key)).toString();
    return out;
}

// Finds the grid of one kind. A hidden group gives an empty map, from which the tiles read as an
// empty list and the button as an empty text, so an empty button says something only together with
// a check of the tiles.
QVariantMap group(const QVariantList& grids, LineKind kind) {
    for (const QVariant& g : grids)
        if (g.toMap().value("kind").toInt() == int(kind)) return g.toMap();
    return {};
}

QStringList tiles(const QVariantMap& group) { return field(group.value("tiles").toList(), "line"); }

}  // namespace

// Fixture shared by the tests: init() builds new services before each test and each data row, and
// cleanup() takes them down. The models under test are locals of the test functions and are gone
// before cleanup() runs, which matters because they are handed raw pointers to these services.
class TestLinesTab : public QObject {
    Q_OBJECT
    std::unique_ptr<LiveServices> m_live;
    // Built on the realtime API that belongs to m_live, so it is created after m_live and released
    // before it.
    std::unique_ptr<DisruptionStore> m_disruptions;
    std::unique_ptr<ShellController> m_shell;

    // Each call builds its own repository, so one test can compare models with different bus
    // counts. Favourites, disruptions and shell come from the fixture and are shared between them.
    std::unique_ptr<LinesTabModel> tab(int buses = 4) {
        auto m = std::make_unique<LinesTabModel>();
        m->setServices({m_live->favorites(), m_disruptions.get(), m_shell.get(), repository(buses)});
        return m;
    }
    // The answer must be registered before the refresh that fetches it. QVERIFY here returns only
    // from this helper: a failed refresh is recorded as a failure, but the calling test runs on.
    void withNotices(const QList<Notice>& notices) {
        m_live->server().serve(kTraffic, FakeResponse::json(traffic(notices)));
        TaskTest::run(m_disruptions->refresh(false, false));
        QVERIFY(!m_disruptions->hasError());
    }
    // Shares the favourites store with the fixture, so a test can check what a toggle stored and
    // not just what the sheet shows.
    std::unique_ptr<PinLinesSheetModel> sheet() {
        auto m = std::make_unique<PinLinesSheetModel>();
        m->setServices(m_live->favorites(), repository());
        return m;
    }

private slots:
    // Language, haptics, navigator and snack host are process-wide, so whatever a test relies on
    // there is put into a known state here or in cleanup(). If the start fails, Qt Test skips the
    // test function.
    void init() {
        useLanguage(QStringLiteral("en"));
        m_live = std::make_unique<LiveServices>(QDateTime(QDate(2026, 12, 15), QTime(8, 0)));
        QVERIFY(m_live->start());
        m_disruptions = std::make_unique<DisruptionStore>(m_live->realtime());
        m_shell = std::make_unique<ShellController>(ShellController::Lines);
        // The recorder outlives a single test; without clearing it, sheetPinsWithoutMessage()
        // would also count clicks from earlier tests.
        Haptics::instance()->clearRecorded();
    }
    // Dismisses the snack while the favourites its undo action works on still exist, then releases
    // the services in reverse order of creation. The language is set back because several tests
    // switch to German, and a failing check leaves them at that point.
    void cleanup() {
        SnackHost::instance()->dismiss();
        m_shell.reset();
        m_disruptions.reset();
        m_live.reset();
        useLanguage(QStringLiteral("en"));
    }

    // ---- the strip

    // Every pinned line shows, in stored order, also one without a route; the disruption
    // mark only outside the editor; a tap opens, or in the editor unpins with an undo.
    void stripChipsAndTaps() {
        // None of these names is in the test repository, and the strip is not given one at all: it
        // shows what the store holds.
        for (const char* l : {"A", "B", "C"}) m_live->favorites()->pinLine(l);
        PinnedLinesModel strip;
        strip.setStore(m_live->favorites());
        // The presence of the key is enough for the mark, so an empty Disruption does.
        strip.setDisruptions({{"B", QVariant::fromValue(Disruption())}});
        QCOMPARE(field(strip.chips(), "line"), (QStringList{"A", "B", "C"}));
        QCOMPARE(field(strip.chips(), "marked"), (QStringList{"false", "true", "false"}));
        QCOMPARE(strip.chips().at(1).toMap().value("label").toString(), QStringLiteral("Open line B live, disruption"));

        // The navigator is shared, but a spy counts only from its own creation, so earlier
        // requests do not disturb the counts below.
        QSignalSpy opened(Navigator::instance(), &Navigator::lineRequested);
        strip.tap("B");
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("B"));
        QCOMPARE(m_live->favorites()->pinnedLines().size(), 3);
        QVERIFY(!SnackHost::instance()->shown());

        strip.setEditing(true);
        QCOMPARE(field(strip.chips(), "marked"), (QStringList{"false", "false", "false"}));
        useLanguage(QStringLiteral("de"));
        // The chips are read again after the switch: the label follows both the current language
        // and the editing state.
        QCOMPARE(strip.chips().at(1).toMap().value("label").toString(), QStringLiteral("Linie B lösen"));
        strip.tap("B");
        // The count is still 1 from the tap before editing, so a tap in the editor does not open
        // the line as well.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(m_live->favorites()->pinnedLines(), (QStringList{"A", "C"}));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("B gelöst"));
        // Undo puts B back in its old place between A and C. That differs from pinning it again,
        // which would append it at the end.
        SnackHost::instance()->triggerAction();
        QCOMPARE(m_live->favorites()->pinnedLines(), (QStringList{"A", "B", "C"}));
    }

    // A drop stores the new order with `to` counted without the moved chip; a drop in place
    // or out of range stores nothing.
    void stripDrops() {
        for (const char* l : {"A", "B", "C"}) m_live->favorites()->pinLine(l);
        PinnedLinesModel strip;
        strip.setStore(m_live->favorites());
        // Created after the pinning so that only changes caused by drops are counted.
        QSignalSpy changed(m_live->favorites(), &FavoritesStore::changed);
        strip.move(1, 1);
        // With three chips, two remain once one is lifted, which leaves the targets 0 to 2; 3 is
        // already out of range.
        strip.move(0, 3);
        strip.move(-1, 0);
        QCOMPARE(changed.size(), 0);
        // Lifting A leaves B, C; inserting at 2 puts it behind both. The next move lifts it from 2
        // and inserts it at 0, which restores the first order.
        strip.move(0, 2);
        QCOMPARE(m_live->favorites()->pinnedLines(), (QStringList{"B", "C", "A"}));
        strip.move(2, 0);
        QCOMPARE(m_live->favorites()->pinnedLines(), (QStringList{"A", "B", "C"}));
    }

    void dropIndex_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<qreal>("centre");
        QTest::addColumn<int>("index");
        // Slots 40, 60, 50: without A the others' middles lie at 30 and 85.
        QTest::newRow("A in place") << 0 << 20.0 << 0;
        // The index is the number of remaining chips whose middle lies left of the dragged centre.
        // B then spans 0 to 60 with its middle at 30, so 31 has just passed it while C's 85 is
        // still ahead: index 1.
        QTest::newRow("A past B's middle") << 0 << 31.0 << 1;
        QTest::newRow("A behind C") << 0 << 130.0 << 2;
        // Without C, A's middle is at 20 and B's at 70. A centre of 5 passes neither and gives 0;
        // 90 in the next row passes both and gives 2, C's own place.
        QTest::newRow("C before A") << 2 << 5.0 << 0;
        QTest::newRow("C stays last") << 2 << 90.0 << 2;
        // Without B the middles are 20 and 65. A centre outside the strip needs no clamping, as it
        // simply passes none of them.
        QTest::newRow("B dragged left of everything") << 1 << -50.0 << 0;
    }
    void dropIndex() {
        QFETCH(int, from);
        QFETCH(qreal, centre);
        QFETCH(int, index);
        // The result counts positions without the dragged chip, just as the second argument of
        // move() does, so the two fit together without an adjustment.
        QCOMPARE(PinnedStrip::dropIndex({40, 60, 50}, from, centre), index);
    }

    // ---- the sheet

    // The subtitle counts the pinned lines, else gives the hint; a tap toggles with a click
    // and no message; the query is a prefix of the line name, in any case.
    void sheetPinsWithoutMessage() {
        auto m = sheet();
        const QString hint = QStringLiteral("Tap a line – it will then sit at the very top of the Lines tab.");
        QCOMPARE(m->subtitle(), hint);
        QCOMPARE(field(m->groupValues(), "title"),
                 (QStringList{"Metro", "S-Bahn (ÖBB)", "Tram", "Bus", "Nightline"}));
        // WLB joins the trams and comes before the numbered lines.
        QCOMPARE(m->groups().at(2).lines, (QStringList{"WLB", "2", "5"}));

        // The store keeps the order of the taps, so 5 stays ahead of U2 although the sheet lists
        // the metro first.
        m->toggle("5");
        m->toggle("U2");
        QCOMPARE(m_live->favorites()->pinnedLines(), (QStringList{"5", "U2"}));
        QCOMPARE(m->subtitle(), QStringLiteral("2 pinned · tap to pin or unpin"));
        QVERIFY(!SnackHost::instance()->shown());
        QCOMPARE(Haptics::instance()->recorded(),
                 (QList<Haptics::Kind>{Haptics::Kind::SelectionClick, Haptics::Kind::SelectionClick}));

        // Spaces around the query are ignored as well as case, so this finds the three metro lines
        // and leaves a single group.
        m->setQuery(" u ");
        QCOMPARE(m->groups().size(), 1);
        QCOMPARE(m->groups().at(0).lines, (QStringList{"U1", "U2", "U3"}));
        const QVariantList shown = m->groupValues().at(0).toMap().value("tiles").toList();
        QCOMPARE(field(shown, "pinned"), (QStringList{"false", "true", "false"}));
        m->toggle("U2");
        m->toggle("5");
        QCOMPARE(m->subtitle(), hint);
        QVERIFY(!SnackHost::instance()->shown());
        m->toggle("5");  // pinned again: at the end, its old place is gone
        QCOMPARE(m_live->favorites()->pinnedLines(), QStringList{"5"});
    }

    // Train lines never show; a query matching only them shows neither a group nor
    // "No line found", a query matching nothing shows it.
    void sheetQueries_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("groups");
        QTest::addColumn<bool>("nothingFound");
        QTest::newRow("blank") << "" << 5 << false;
        QTest::newRow("trains only") << "rex" << 0 << false;
        QTest::newRow("no line") << "X9" << 0 << true;
        // The buses 1A to 4A contain an A, but no line begins with one.
        QTest::newRow("inside a name is no match") << "A" << 0 << true;
        QTest::newRow("night") << "n" << 1 << false;
    }
    void sheetQueries() {
        QFETCH(QString, query);
        QFETCH(int, groups);
        QFETCH(bool, nothingFound);
        auto m = sheet();
        m->setQuery(query);
        QCOMPARE(m->groups().size(), groups);
        QCOMPARE(m->nothingFound(), nothingFound);
        for (const auto& g : m->groups()) QVERIFY(!g.lines.contains("REX7"));
        // The text is there for every query; nothingFound() alone tells whether it applies.
        QCOMPARE(m->texts().value("none").toString(), QStringLiteral("No line found"));
    }

    // ---- the lines tab

    void shortTitle_data() {
        // The line name is cut only at the very start and only when a colon, dash or hyphen
        // follows, together with the spaces around it. Anything else leaves the title whole.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("colon") << "U1: Verspätungen" << "U1" << "Verspätungen";
        QTest::newRow("case and en dash") << "u1 – Schadhaftes Fahrzeug" << "U1" << "Schadhaftes Fahrzeug";
        QTest::newRow("hyphen without spaces") << "U1-Umleitung" << "U1" << "Umleitung";
        QTest::newRow("once only") << "U1: U1: Rest" << "U1" << "U1: Rest";
        QTest::newRow("not leading") << "Wegen U1: Stau" << "U1" << "Wegen U1: Stau";
        // After "U1" comes a 2 and no separator, so a notice for U12 is not mistaken for one about
        // U1.
        QTest::newRow("longer name") << "U12: Stau" << "U1" << "U12: Stau";
        QTest::newRow("no separator") << "U1 Stau" << "U1" << "U1 Stau";
        // The dot must match only a dot. Read as a regular expression, "1.A" would match "13A" and
        // cut the title to "Stau".
        QTest::newRow("literal, not a pattern") << "13A: Stau" << "1.A" << "13A: Stau";
    }
    void shortTitle() {
        QFETCH(QString, title);
        QFETCH(QString, line);
        QFETCH(QString, shown);
        QCOMPARE(LinesTab::shortTitle(title, line), shown);
    }

    // Collapsing groups show three rows until opened; 18 lines need no button.
    void grid_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("collapse");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("button");
        QTest::newRow("18") << 18 << true << false << 18 << "";
        // The button names the total, not the number of hidden lines: 18 tiles show and it reads
        // 19.
        QTest::newRow("19") << 19 << true << false << 18 << "Show all 19";
        QTest::newRow("19 open") << 19 << true << true << 19 << "Show less";
        QTest::newRow("19 not collapsing") << 19 << false << false << 19 << "";
    }
    void grid() {
        QFETCH(int, count);
        QFETCH(bool, collapse);
        QFETCH(bool, expanded);
        QFETCH(int, shown);
        QFETCH(QString, button);
        QStringList lines;
        for (int i = 0; i < count; ++i) lines << QString::number(i);
        // Six columns times three rows give the limit of 18 used in the data rows.
        const LinesTab::Grid g = LinesTab::grid(lines, 6, collapse, expanded);
        QCOMPARE(g.shown.size(), shown);
        QCOMPARE(g.button, button);
    }

    // A lower-case one-letter query lists the lines beginning with it; the banner hides and
    // the status still counts every metro line.
    void queryNarrowsTheList() {
        // Loaded before the model is created, so the first reading already includes the
        // disruption.
        withNotices({{2, "U1: Verspätungen", {"U1"}}});
        auto m = tab();
        QCOMPARE(field(m->metro(), "line"), (QStringList{"U1", "U2", "U3"}));
        QCOMPARE(m->summary().value("title").toString(), QStringLiteral("1 line disrupted"));
        QCOMPARE(m->status(), QStringLiteral("Network status · 2 of 3 metro lines in normal service"));
        QCOMPARE(field(m->grids(), "title"), (QStringList{"S-Bahn (ÖBB)", "Tram", "Bus", "Nightline"}));
        QCOMPARE(group(m->grids(), LineKind::sbahn).value("note").toString(), QStringLiteral("Timetable"));
        QCOMPARE(group(m->grids(), LineKind::sbahn).value("columns").toInt(), 5);

        m->setText("n");
        QVERIFY(m->metro().isEmpty());
        QCOMPARE(field(m->grids(), "title"), QStringList{"Nightline"});
        QVERIFY(m->summary().isEmpty());
        // The metro list is empty under this query, so the count has to come from the full set of
        // metro lines: three, less the disrupted U1.
        QCOMPARE(m->status(), QStringLiteral("Network status · 2 of 3 metro lines in normal service"));
        QVERIFY(!m->nothingFound());
        m->setText("u2");
        QCOMPARE(field(m->metro(), "line"), QStringList{"U2"});
        m->setText("rex");  // trains only: nothing shown, no message either
        QVERIFY(m->metro().isEmpty() && m->grids().isEmpty() && !m->nothingFound());
        m->setText("Q");
        QVERIFY(m->nothingFound());
        useLanguage(QStringLiteral("de"));
        QCOMPARE(m->status(), QStringLiteral("Netzstatus · 2 von 3 U-Bahnen im Normalbetrieb"));
    }

    // 19 buses collapse to 18 until opened; a query shows all matches without a button and
    // keeps the open groups for when it is cleared.
    void busGroupCollapses() {
        auto m = tab(19);
        QVariantMap bus = group(m->grids(), LineKind::bus);
        QCOMPARE(tiles(bus).size(), 18);
        QCOMPARE(bus.value("button").toString(), QStringLiteral("Show all 19"));
        m->toggleGroup(int(LineKind::bus));
        bus = group(m->grids(), LineKind::bus);
        QCOMPARE(tiles(bus).size(), 19);
        QCOMPARE(bus.value("button").toString(), QStringLiteral("Show less"));

        m->setText("1");
        bus = group(m->grids(), LineKind::bus);
        // 1A and 10A to 19A make eleven matches, below the limit of 18. The order is numeric:
        // compared as plain text, 10A would come before 1A.
        QCOMPARE(tiles(bus), (QStringList{"1A", "10A", "11A", "12A", "13A", "14A", "15A", "16A", "17A", "18A", "19A"}));
        QCOMPARE(bus.value("button").toString(), QString());
        // The query leaves the open state alone, which is why all 19 tiles return below once the
        // text is cleared.
        QVERIFY(m->isExpanded(LineKind::bus));
        m->setText("");
        QCOMPARE(tiles(group(m->grids(), LineKind::bus)).size(), 19);
        m->toggleGroup(int(LineKind::bus));
        QCOMPARE(tiles(group(m->grids(), LineKind::bus)).size(), 18);
        useLanguage(QStringLiteral("de"));
        QCOMPARE(group(m->grids(), LineKind::bus).value("button").toString(), QStringLiteral("Alle 19 anzeigen"));

        // A second model starts with its groups closed, so the missing button here is due to the
        // count of 18 and not to an opened group.
        auto exact = tab(18);
        QCOMPARE(tiles(group(exact->grids(), LineKind::bus)).size(), 18);
        QCOMPARE(group(exact->grids(), LineKind::bus).value("button").toString(), QString());
    }

    // The cards: green without anything, violet with lifts out (still normal service), red
    // with the shortened title of the first major disruption; a tram tile with the title as
    // its tooltip; a line missing from the data still counts in the banner; minor notices
    // show nowhere.
    void networkState() {
        m_live->favorites()->pinLine("5");
        // The two major notices name U3, 5 and 99X. U3 appears twice but counts once, which gives
        // the three disrupted lines in the banner.
        withNotices({{2, "U3: Schadhaftes Fahrzeug", {"U3", "5", "99X"}},
                     {2, "U3: Zweite Störung", {"U3"}},
                     {1, "Aufzug 1", {"U2"}}, {1, "Aufzug 2", {"U2"}}, {1, "Aufzug 3", {"U2", "U1"}},
                     {3, "U1: kleine Störung", {"U1", "2"}}});
        auto m = tab();
        // U1 has one lift notice and a minor one, U2 has three lift notices, and U3 is in a major
        // one. The minor notice changes neither U1's tone nor its text.
        QCOMPARE(field(m->metro(), "tone"), (QStringList{"elevator", "elevator", "disrupted"}));
        QCOMPARE(field(m->metro(), "status"),
                 (QStringList{"1 elevator out of service", "3 elevators out of service", "Schadhaftes Fahrzeug"}));
        QCOMPARE(m->metro().at(0).toMap().value("terminals").toString(), QStringLiteral("Anfang ⇄ Ende"));
        // Only U3 is taken off the three metro lines; lifts out of service do not count against
        // normal service.
        QCOMPARE(m->status(), QStringLiteral("Network status · 2 of 3 metro lines in normal service"));

        const QVariantList trams = group(m->grids(), LineKind::tram).value("tiles").toList();
        QCOMPARE(field(trams, "line"), (QStringList{"WLB", "2", "5"}));
        QCOMPARE(field(trams, "disrupted"), (QStringList{"false", "false", "true"}));
        QCOMPARE(field(trams, "tooltip"), (QStringList{"Line WLB", "Line 2", "U3: Schadhaftes Fahrzeug"}));

        QCOMPARE(m->summary().value("title").toString(), QStringLiteral("3 lines disrupted"));
        QCOMPARE(m->summary().value("subtitle").toString(), QStringLiteral("Affects your lines: 5"));
        QVERIFY(m->summary().value("pulse").toBool());
        // The keys come in sorted text order, not in the order of the notices.
        QCOMPARE(m->disruptionValues().keys(), (QStringList{"5", "99X", "U3"}));

        // The same model is read again: the banner follows the favourites without new services
        // being set, and the pulse stops once no pinned line is affected.
        m_live->favorites()->unpinLine("5");
        QCOMPARE(m->summary().value("subtitle").toString(), QStringLiteral("Your lines are running on schedule"));
        QVERIFY(!m->summary().value("pulse").toBool());
        useLanguage(QStringLiteral("de"));
        QCOMPARE(m->summary().value("title").toString(), QStringLiteral("3 Linien mit Störung"));
        QCOMPARE(field(m->metro(), "status").at(1), QStringLiteral("3 Aufzüge außer Betrieb"));
    }

    // A single notice counts once for each line it names, across kinds, so the banner reads 2. Its
    // title has no line in front and appears on the card unchanged.
    void oneMetroAndOneTramLine() {
        withNotices({{2, "Störung", {"U1", "2"}}});
        auto m = tab();
        QCOMPARE(field(m->metro(), "tone"), (QStringList{"disrupted", "normal", "normal"}));
        QCOMPARE(field(m->metro(), "status"), (QStringList{"Störung", "Normal service", "Normal service"}));
        QCOMPARE(m->summary().value("title").toString(), QStringLiteral("2 lines disrupted"));
    }

    // Taps and long presses: the line screen, the pin toggle with its message, the banner's
    // tab; no disruption data reads as normal service everywhere.
    void actions() {
        // No notices are loaded here, so the disruption store has never been refreshed.
        auto m = tab();
        QVERIFY(m->summary().isEmpty());
        QCOMPARE(m->status(), QStringLiteral("Network status · 3 of 3 metro lines in normal service"));
        QSignalSpy changed(m.get(), &LinesTabModel::changed);
        m->togglePin("13A");
        QCOMPARE(m_live->favorites()->pinnedLines(), QStringList{"13A"});
        // Checks for at least one signal, since the number of emissions per pin is not part of
        // what is tested.
        QVERIFY(changed.size() >= 1);
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("13A is now at the top of Lines"));

        QSignalSpy opened(Navigator::instance(), &Navigator::lineRequested);
        m->openLine("U2");
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("U2"));
        // A plain tap requests the line alone; the other two arguments of the signal stay at empty
        // and 0.
        QCOMPARE(opened.at(0).at(1).toString(), QString());
        QCOMPARE(opened.at(0).at(2).toInt(), 0);

        m->openDisruptions();
        QCOMPARE(m_shell->index(), 4);
    }
};

// Runs on a core application without a GUI, which is enough because only models and stores are
// tested. The moc include below is needed because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestLinesTab)
#include "test_lines_tab.moc"
