// The lines tab as a user sees it, the whole application against the fake operator server:
// a major disruption on a metro and a tram line, a long press that pins a line into the
// strip at once, a collapsed bar, a chip dragged to the end of the strip, the pin sheet with
// a query, the empty strip and the editor's strip. Screenshots light and dark, German and
// English.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "data/station_repository.h"
#include "screenshot.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "services/shell_controller.h"
#include "widgets/haptics.h"
#include "widgets/snack_host.h"

namespace {

const QString kTraffic = QStringLiteral("/ogd_realtime/trafficInfoList");

QCoro::Task<std::shared_ptr<const StationRepository>> someLines() {
    QJsonObject lines{{"U1", QJsonArray{"metro", "E20A16", "FFFFFF"}}, {"U2", QJsonArray{"metro", "A862A4", "FFFFFF"}},
                      {"U3", QJsonArray{"metro", "EE7D00", "FFFFFF"}}, {"U4", QJsonArray{"metro", "319F49", "FFFFFF"}},
                      {"U6", QJsonArray{"metro", "9D6830", "FFFFFF"}}, {"S45", QJsonArray{"sbahn", "0089C4", "FFFFFF"}},
                      {"S7", QJsonArray{"sbahn", "0089C4", "FFFFFF"}},  {"1", QJsonArray{"tram", "C00808", "FFFFFF"}},
                      {"2", QJsonArray{"tram", "C00808", "FFFFFF"}},    {"D", QJsonArray{"tram", "C00808", "FFFFFF"}},
                      {"N25", QJsonArray{"night", "0A295D", "FFFFFF"}}};
    for (int i = 1; i <= 24; ++i) lines.insert(QStringLiteral("%1A").arg(i), QJsonArray{"bus", "0A295D", "FFFFFF"});
    QJsonObject routes;
    for (auto it = lines.begin(); it != lines.end(); ++it)
        routes.insert(it.key(), QJsonArray{QJsonArray{"Praterstern", QJsonArray{60200657, 60200905}}});
    const QJsonObject json{
        {"generated", "test"},
        {"lines", lines},
        {"stations", QJsonArray{QJsonArray{60200657, "Karlsplatz", 48.2003, 16.3699, QJsonArray{"U1", "U2", "2"}},
                                QJsonArray{60200905, "Praterstern", 48.2188, 16.3921, QJsonArray{"U1", "U2", "2"}}}},
        {"routes", routes}};
    co_return StationRepository::assemble(json, std::nullopt, nullptr);
}

// With `tram1`, a second major disruption on the tram 1.
QByteArray traffic(bool tram1) {
    QJsonArray infos{QJsonObject{{"name", "major_u2"},
                                 {"refTrafficInfoCategoryId", 2},
                                 {"title", "U2: Schadhaftes Fahrzeug <b>bitte</b> umsteigen"},
                                 {"relatedLines", QJsonArray{"U2", "2"}}},
                     QJsonObject{{"name", "lift_u4"},
                                 {"refTrafficInfoCategoryId", 1},
                                 {"title", "Aufzug Karlsplatz"},
                                 {"relatedLines", QJsonArray{"U4"}}}};
    if (tram1)
        infos.append(QJsonObject{{"name", "major_1"},
                                 {"refTrafficInfoCategoryId", 2},
                                 {"title", "1: Umleitung"},
                                 {"relatedLines", QJsonArray{"1"}}});
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", infos}}}}).toJson(QJsonDocument::Compact);
}

QQuickItem* find(QQuickItem* root, const QString& name) { return AppDriver::find(root, name, true); }

}  // namespace

class TestLinesScreen : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    QQuickWindow* m_window = nullptr;
    bool m_tram1 = false;

    QQuickItem* item(const QString& name) { return m_driver.item(name); }
    bool click(const QString& name) { return m_driver.click(name); }
    void save(const QString& name) { QVERIFY(!m_driver.save(name).isNull()); }
    void saveSizes(const QString& name) { QVERIFY(m_driver.saveSizes(name)); }
    FavoritesStore* store() { return m_driver.app()->favorites(); }
    QString text(const QString& name) { return item(name) ? item(name)->property("text").toString() : QString(); }

    // Scrolls the lines tab so that `target` sits in the middle of the window.
    void scrollTo(QQuickItem* target) {
        QQuickItem* list = item(QStringLiteral("linesList"));
        QVERIFY(list && target);
        QVERIFY(m_driver.scrollTo(list, target, list->height() / 2));
    }
    // Press, hold past the long-press delay, optionally move, let go.
    void hold(QQuickItem* target, const QPoint& by = {}) {
        QVERIFY(target);
        const std::optional<QPoint> from = m_driver.press(target);
        QVERIFY(from);
        QTest::qWait(1000);
        const int steps = 12;
        for (int i = 1; i <= steps && !by.isNull(); ++i) QTest::mouseMove(m_window, *from + by * i / steps, 16);
        QTest::qWait(50);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, *from + by);
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_driver.setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == kTraffic) return FakeResponse::json(traffic(m_tram1));
            return std::nullopt;
        });
    }
    void cleanup() {
        m_tram1 = false;
        m_driver.stop();
        m_window = nullptr;
    }

    void lines_data() { Screens::addLooks(); }
    void lines() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.loadRepository = [] { return someLines(); };
        QVERIFY(m_driver.start(mode, language, options));
        m_window = m_driver.window();
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("lines_%1_%2_").arg(mode, language);
        DisruptionStore* disruptions = m_driver.app()->scope()->disruptions();

        QVERIFY(click(QStringLiteral("navTab2")));
        QTRY_VERIFY(item(QStringLiteral("linesScreen")));
        QVERIFY(m_driver.advanceUntil([&] { return disruptions->major().size() == 1; }, 120'000));
        QTRY_VERIFY(item(QStringLiteral("linesSummary")));
        QCOMPARE(find(item(QStringLiteral("linesSummary")), QStringLiteral("bannerTitle"))->property("text").toString(),
                 english ? QStringLiteral("2 lines disrupted") : QStringLiteral("2 Linien mit Störung"));
        QCOMPARE(text(QStringLiteral("linesStatus")),
                 english ? QStringLiteral("Network status · 4 of 5 metro lines in normal service")
                         : QStringLiteral("Netzstatus · 4 von 5 U-Bahnen im Normalbetrieb"));
        // The operator's title stays plain text, markup included.
        QQuickItem* u2 = item(QStringLiteral("metroCard_U2"));
        QVERIFY(u2);
        QCOMPARE(find(u2, QStringLiteral("metroStatus"))->property("text").toString(),
                 QStringLiteral("Schadhaftes Fahrzeug <b>bitte</b> umsteigen"));
        QCOMPARE(find(u2, QStringLiteral("metroStatus"))->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(find(item(QStringLiteral("lineTile_2")), QStringLiteral("tileAlert")));
        QVERIFY(item(QStringLiteral("pinnedLinesPrompt")));
        QVERIFY(item(QStringLiteral("linesShowAll2")));
        QTest::qWait(300);
        saveSizes(prefix + QStringLiteral("top"));

        // A long press on a tile pins the line; the strip shows it at once.
        hold(item(QStringLiteral("lineTile_1")));
        QCOMPARE(store()->pinnedLines(), QStringList{"1"});
        QTRY_VERIFY(item(QStringLiteral("pinnedLine_1")));
        QCOMPARE(text(QStringLiteral("snackText")),
                 english ? QStringLiteral("1 is now at the top of Lines") : QStringLiteral("1 steht jetzt oben unter Linien"));
        SnackHost::instance()->dismiss();

        // The banner opens the disruptions tab.
        QVERIFY(click(QStringLiteral("linesSummary")));
        QTRY_COMPARE(m_driver.app()->scope()->shell()->index(), 4);
        QVERIFY(click(QStringLiteral("navTab2")));
        QTRY_VERIFY(item(QStringLiteral("linesScreen")));

        // Typed lower case: the bus lines starting with 1, all of them, and no banner.
        QVERIFY(m_driver.typeInto(QStringLiteral("linesFilter"), QStringLiteral("1")));
        QTRY_VERIFY(!item(QStringLiteral("linesSummary")));
        QVERIFY(item(QStringLiteral("lineTile_19A")));
        QVERIFY(!item(QStringLiteral("linesShowAll2")));
        QVERIFY(click(QStringLiteral("linesFilterClear")));
        QTRY_VERIFY(item(QStringLiteral("linesSummary")));
        scrollTo(item(QStringLiteral("linesShowAll2")));
        QVERIFY(click(QStringLiteral("linesShowAll2")));
        QTRY_VERIFY(item(QStringLiteral("lineTile_24A")));
        item(QStringLiteral("linesList"))->setProperty("contentY", 0);

        // Dragging the first chip behind the last stores the new order.
        store()->pinLine(QStringLiteral("U2"));
        store()->pinLine(QStringLiteral("13A"));
        QTRY_VERIFY(item(QStringLiteral("pinnedLine_13A")));
        QVERIFY(Screens::waitForFrame(m_window));
        Haptics::instance()->clearRecorded();
        QQuickItem* first = item(QStringLiteral("pinnedLine_1"));
        QQuickItem* last = item(QStringLiteral("pinnedLine_13A"));
        const int by = int(last->mapToScene(QPointF(last->width(), 0)).x() - first->mapToScene(QPointF(first->width() / 2, 0)).x());
        // The chips keep their delegates and move to their new places.
        const QStringList chips{"pinnedLine_1", "pinnedLine_U2", "pinnedLine_13A"};
        QCOMPARE(m_driver.itemsBuiltDuring(chips, [&] {
            hold(first, QPoint(by, 0));
            QTRY_COMPARE(store()->pinnedLines(), (QStringList{"U2", "13A", "1"}));
        }), 0);
        QCOMPARE(Haptics::instance()->recorded(), QList<Haptics::Kind>{Haptics::Kind::MediumImpact});
        QTRY_VERIFY(item(chips.at(1))->x() < item(chips.at(2))->x() && item(chips.at(2))->x() < item(chips.at(0))->x());
        QTRY_COMPARE(item(QStringLiteral("pinnedLinesAdd"))->x(), item(chips.at(0))->x() + item(chips.at(0))->width());
        QCOMPARE(item(chips.at(2))->x(), item(chips.at(1))->x() + item(chips.at(1))->width());

        // A new disruption on the tram 1, after a tick: every card, tile and chip stays, the
        // hovered metro card stays hovered, and the tile and chip of the 1 take the mark.
        QQuickItem* u1 = item(QStringLiteral("metroCard_U1"));
        QTest::mouseMove(m_window, AppDriver::centre(u1));
        QTRY_VERIFY(u1->property("hovered").toBool());
        m_tram1 = true;
        QCOMPARE(m_driver.itemsBuiltDuring({"metroCard_U1", "metroCard_U2", "lineTile_1", "lineTile_2", "lineTile_D",
                                            "pinnedLine_1", "pinnedLine_U2"}, [&] {
            m_driver.advance(15'000);
            QVERIFY(m_driver.advanceUntil([&] { return disruptions->major().size() == 2; }, 200'000, 1'000));
        }), 0);
        QVERIFY(u1->property("hovered").toBool());
        QTRY_VERIFY(find(item(QStringLiteral("lineTile_1")), QStringLiteral("tileAlert")));
        QVERIFY(find(item(QStringLiteral("pinnedLine_1")), QStringLiteral("lineAlert")));
        QTest::qWait(300);
        save(prefix + QStringLiteral("kept"));
        QTest::mouseMove(m_window, QPoint(5, m_window->height() - 5));
        // A tap on a chip opens its line.
        QVERIFY(click(QStringLiteral("pinnedLine_U2")));
        QTRY_VERIFY(m_driver.depth() > 1);
        QVERIFY(m_driver.waitSettled());
        QVERIFY(click(QStringLiteral("backButton")));
        QTRY_COMPARE(m_driver.depth(), 1);
        QVERIFY(m_driver.waitSettled());

        // Scrolled: the small title, the search action and the strip under the bar.
        QQuickItem* list = item(QStringLiteral("linesList"));
        list->setProperty("contentY", 300);
        QTRY_VERIFY(item(QStringLiteral("linesSearch")));
        QTRY_COMPARE(item(QStringLiteral("linesBar"))->height(), 104.0);
        QTest::qWait(300);
        save(prefix + QStringLiteral("collapsed"));
        QVERIFY(click(QStringLiteral("linesSearch")));
        QTRY_COMPARE(list->property("contentY").toReal(), 0.0);
        QTRY_VERIFY(item(QStringLiteral("linesFilter"))->hasActiveFocus());

        // The sheet from the strip's add button: a query, a tap pins without a message.
        QVERIFY(click(QStringLiteral("pinnedLinesAdd")));
        QTRY_VERIFY(item(QStringLiteral("pinLinesField")));
        QVERIFY(m_driver.typeInto(QStringLiteral("pinLinesField"), QStringLiteral("u")));
        QTRY_VERIFY(!item(QStringLiteral("pinLine_1A")));
        QVERIFY(item(QStringLiteral("pinLine_U6")));
        QCOMPARE(text(QStringLiteral("pinLinesSubtitle")),
                 english ? QStringLiteral("3 pinned · tap to pin or unpin")
                         : QStringLiteral("3 angeheftet · antippen zum Anheften oder Lösen"));
        QTest::qWait(350);
        saveSizes(prefix + QStringLiteral("sheet"));
        // A tap restyles its tile; the sheet builds nothing anew.
        QCOMPARE(m_driver.itemsBuiltDuring({"pinLine_U1", "pinLine_U6"}, [&] {
            QVERIFY(click(QStringLiteral("pinLine_U6")));
            QTRY_COMPARE(store()->pinnedLines(), (QStringList{"U2", "13A", "1", "U6"}));
        }), 0);
        QVERIFY(!SnackHost::instance()->shown());
        QVERIFY(m_driver.typeInto(QStringLiteral("pinLinesField"), QStringLiteral("x")));
        QTRY_VERIFY(item(QStringLiteral("pinLinesNone")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("pinLinesField")));

        // The editor's strip: a tap unpins with an undo.
        QObject* favorites = nullptr;
        QVERIFY(click(QStringLiteral("navTab3")));
        QTRY_VERIFY(favorites = item(QStringLiteral("favoritesScreen")));
        QVERIFY(QMetaObject::invokeMethod(favorites, "openEditor"));
        QTRY_VERIFY(item(QStringLiteral("editLines")));
        QVERIFY(m_driver.waitSettled());
        QVERIFY(find(item(QStringLiteral("pinnedLine_U2")), QStringLiteral("pinRemoveMark")));
        QVERIFY(!find(item(QStringLiteral("pinnedLine_U2")), QStringLiteral("lineAlert")));
        save(prefix + QStringLiteral("editing"));
        QVERIFY(click(QStringLiteral("pinnedLine_13A")));
        QTRY_COMPARE(store()->pinnedLines(), (QStringList{"U2", "1", "U6"}));
        QVERIFY(click(QStringLiteral("snackAction")));
        QTRY_COMPARE(store()->pinnedLines(), (QStringList{"U2", "13A", "1", "U6"}));

        // A long strip scrolls sideways under the wheel.
        for (int i = 1; i <= 16; ++i) store()->pinLine(QStringLiteral("%1A").arg(i));
        QQuickItem* flick = item(QStringLiteral("pinnedLinesFlick"));
        QTRY_VERIFY(flick && flick->property("contentWidth").toReal() > flick->width());
        const QPointF at = flick->mapToScene(QPointF(flick->width() / 2, flick->height() / 2));
        QWheelEvent wheel(at, m_window->mapToGlobal(at), {}, QPoint(0, -240), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window, &wheel);
        QTRY_VERIFY(flick->property("contentX").toReal() > 0);
        // Scrolled, it stays where it is when another line is pinned behind.
        const qreal scrolled = flick->property("contentX").toReal();
        store()->pinLine(QStringLiteral("17A"));
        QTRY_VERIFY(item(QStringLiteral("pinnedLine_17A")) || m_driver.anyItem(QStringLiteral("pinnedLine_17A")));
        QCOMPARE(flick->property("contentX").toReal(), scrolled);

        // Nothing pinned: the prompt, which opens the sheet with the hint.
        for (const QString& line : store()->pinnedLines()) store()->unpinLine(line);
        SnackHost::instance()->dismiss();
        QTRY_VERIFY(item(QStringLiteral("pinnedLinesPrompt")));
        QTest::qWait(200);
        save(prefix + QStringLiteral("strip_empty"));
        QVERIFY(click(QStringLiteral("pinnedLinesPrompt")));
        QTRY_VERIFY(item(QStringLiteral("pinLinesSubtitle")));
        QCOMPARE(text(QStringLiteral("pinLinesSubtitle")),
                 english ? QStringLiteral("Tap a line – it will then sit at the very top of the Lines tab.")
                         : QStringLiteral("Antippen – die Linie steht dann ganz oben im Linien-Tab."));
        QTest::keyClick(m_window, Qt::Key_Escape);
    }

    // The floating message keeps what lands on its card: a click or a tap on its text opens
    // nothing under it, a drag or a wheel turn on it moves nothing. A swipe to the side or
    // down, or Escape, puts an undo message away with its undo; Escape takes a sheet first and
    // the message before the page; a plain message still goes after its time.
    void snackBarKeepsItsPresses() {
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.loadRepository = [] { return someLines(); };
        QVERIFY(m_driver.start(QStringLiteral("light"), QStringLiteral("de"), options));
        m_window = m_driver.window();
        QVERIFY(click(QStringLiteral("navTab2")));
        QTRY_VERIFY(item(QStringLiteral("linesScreen")));
        QQuickItem* list = item(QStringLiteral("linesList"));
        QTRY_VERIFY(item(QStringLiteral("lineTile_1")));
        const auto undoShown = [&] {
            return SnackHost::instance()->shown() && item(QStringLiteral("snackAction")) && item(QStringLiteral("snackCard"))
                && item(QStringLiteral("snackBar"))->opacity() == 1.0;
        };

        hold(item(QStringLiteral("lineTile_1")));
        QCOMPARE(store()->pinnedLines(), QStringList{"1"});
        QTRY_VERIFY(undoShown());
        QQuickItem* card = item(QStringLiteral("snackCard"));
        const qreal restX = card->x();
        const std::optional<QPoint> textAt = m_driver.aim(item(QStringLiteral("snackText")));
        QVERIFY(textAt);
        const QPoint onText = *textAt;
        // A tile lies under the text.
        const auto tileAt = [&](const QPointF& at) -> QQuickItem* {
            for (QQuickItem* tile : m_driver.allItems(QStringLiteral("lineTile_*")))
                if (tile->isVisible() && tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height())).contains(at)) return tile;
            return nullptr;
        };
        QQuickItem* under = item(QStringLiteral("lineTile_12A"));
        QVERIFY(under);
        const qreal by = under->mapToScene(QPointF(0, under->height() / 2)).y() - onText.y();
        list->setProperty("contentY", list->property("contentY").toReal() + by);
        QVERIFY(Screens::waitForFrame(m_window));
        QVERIFY(tileAt(onText));
        const qreal listY = list->property("contentY").toReal();

        // A click and a tap on the text open nothing.
        QQuickItem* text = item(QStringLiteral("snackText"));
        QVERIFY(m_driver.click(text));
        QVERIFY(m_driver.touchTap(text));
        QTest::qWait(300);
        QCOMPARE(m_driver.depth(), 1);
        QVERIFY(undoShown());
        // A drag up the card and a wheel turn on it scroll nothing; it stays.
        QVERIFY(m_driver.drag(text, QPoint(0, -200), {10, 16}) == onText);
        QVERIFY(m_driver.touchDrag(text, QPoint(0, -200)) == onText);
        QWheelEvent wheel(onText, m_window->mapToGlobal(onText), {}, QPoint(0, -240), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window, &wheel);
        QTest::qWait(300);
        QCOMPARE(list->property("contentY").toReal(), listY);
        QCOMPARE(m_driver.depth(), 1);
        QVERIFY(undoShown());
        // Swiped a little to the side, it comes back to its place.
        QVERIFY(m_driver.touchDrag(text, QPoint(40, 0)) == onText);
        QTRY_COMPARE(card->x(), restX);
        QVERIFY(undoShown());

        // Swiped away to the side with a finger: it goes, and its undo with it.
        QVERIFY(m_driver.touchDrag(text, QPoint(200, 0)) == onText);
        QTRY_VERIFY(!SnackHost::instance()->shown());
        QTRY_VERIFY(!item(QStringLiteral("snackBar")));
        SnackHost::instance()->triggerAction();
        QCOMPARE(store()->pinnedLines(), QStringList{"1"});
        QCOMPARE(m_driver.depth(), 1);

        // Dragged down with the mouse: the same; the next message stands in its place again.
        scrollTo(item(QStringLiteral("lineTile_1")));
        hold(item(QStringLiteral("lineTile_1")));
        QCOMPARE(store()->pinnedLines(), QStringList{});
        QTRY_VERIFY(undoShown());
        QCOMPARE(card->x(), restX);
        QVERIFY(m_driver.drag(card, QPoint(0, 60), {10, 16}));
        QTRY_VERIFY(!SnackHost::instance()->shown());
        SnackHost::instance()->triggerAction();
        QCOMPARE(store()->pinnedLines(), QStringList{});

        // Escape puts it away; the page stays.
        scrollTo(item(QStringLiteral("lineTile_1")));
        hold(item(QStringLiteral("lineTile_1")));
        QTRY_VERIFY(undoShown());
        QVERIFY(m_driver.pressKey(Qt::Key_Escape));
        QTRY_VERIFY(!SnackHost::instance()->shown());
        SnackHost::instance()->triggerAction();
        QCOMPARE(store()->pinnedLines(), QStringList{"1"});
        QCOMPARE(m_driver.depth(), 1);

        // Over a page, the message goes first, then the page.
        QVERIFY(click(QStringLiteral("pinnedLine_1")));
        QTRY_COMPARE(m_driver.depth(), 2);
        QVERIFY(m_driver.waitSettled());
        bool undone = false;
        showUndoSnack(QStringLiteral("1 gelöst"), [&undone] { undone = true; });
        QTRY_VERIFY(undoShown());
        QVERIFY(m_driver.pressKey(Qt::Key_Escape));
        QTRY_VERIFY(!SnackHost::instance()->shown());
        QCOMPARE(m_driver.depth(), 2);
        QVERIFY(m_driver.pressKey(Qt::Key_Escape));
        QTRY_COMPARE(m_driver.depth(), 1);
        QVERIFY(m_driver.waitSettled());
        QVERIFY(!undone);

        // An open sheet takes Escape before the message under its shade.
        QVERIFY(click(QStringLiteral("pinnedLinesAdd")));
        QTRY_VERIFY(item(QStringLiteral("pinLinesField")));
        showUndoSnack(QStringLiteral("1 gelöst"), [&undone] { undone = true; });
        QVERIFY(m_driver.pressKey(Qt::Key_Escape));
        QTRY_VERIFY(!item(QStringLiteral("pinLinesField")));
        QVERIFY(SnackHost::instance()->shown());
        QVERIFY(m_driver.pressKey(Qt::Key_Escape));
        QTRY_VERIFY(!SnackHost::instance()->shown());
        QVERIFY(!undone);

        // Without a message, Escape still goes back.
        QVERIFY(click(QStringLiteral("pinnedLine_1")));
        QTRY_COMPARE(m_driver.depth(), 2);
        QVERIFY(m_driver.waitSettled());
        QVERIFY(m_driver.pressKey(Qt::Key_Escape));
        QTRY_COMPARE(m_driver.depth(), 1);

        // A plain message goes after its time on the application's clock.
        SnackHost::instance()->show(QStringLiteral("Gespeichert"));
        QTRY_VERIFY(item(QStringLiteral("snackText")));
        m_driver.advance(SnackHost::kDisplayMs - 1);
        QVERIFY(SnackHost::instance()->shown());
        m_driver.advance(1);
        QVERIFY(!SnackHost::instance()->shown());
        QTRY_VERIFY(!item(QStringLiteral("snackBar")));
    }
};

QTEST_MAIN(TestLinesScreen)
#include "test_lines_screen.moc"
