// The shared components in a real window, light and dark, German and English.
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app_driver.h"
#include "app_entry.h"
#include "l10n/l10n.h"
#include "render_backend.h"
#include "screenshot.h"
#include "theme.h"
#include "widgets/snack_host.h"

namespace {

QQuickItem* find(QQuickItem* root, const char* name) { return AppDriver::find(root, QString::fromLatin1(name)); }
QQuickItem* item(QQuickWindow* window, const char* name) { return find(window->contentItem(), name); }

}  // namespace

class TestWidgetsGallery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        Theme::useTextFamilyByDefault();  // as the application's start-up does
        // The controls are drawn as the application draws them: by the renderer it chooses,
        // each window adapted to it (src/app/app.cpp).
        RenderBackend::choose();
    }
    void cleanup() {
        Theme::instance()->setMode(QStringLiteral("system"));
        useLanguage(QStringLiteral("de"));
        SnackHost::instance()->dismiss();
    }

    void gallery_data() {
        Screens::addLooks();
    }
    void gallery() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        Theme::instance()->setMode(mode);
        useLanguage(language);
        Screens::failOnQmlWarnings();
        QQmlApplicationEngine engine;
        kolvanePrepareEngine(&engine);
        // The gallery's own sample texts follow the language too.
        engine.rootContext()->setContextProperty(QStringLiteral("Language"), Language::instance());
        engine.load(QUrl::fromLocalFile(QStringLiteral(KOLVANE_SOURCE_DIR "/tests/screens/qml/WidgetsGallery.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        RenderBackend::adaptWindow(window);
        QVERIFY(window);
        QVERIFY(Screens::waitForFrame(window));

        const bool english = language == QLatin1String("en");
        for (const char* name : {"sectionTitle", "tapBanner", "plainBanner", "trailingBanner", "pillTabs", "errorView"})
            QVERIFY2(item(window, name), name);
        QCOMPARE(item(window, "sectionTitle")->property("text").toString(),
                 english ? QStringLiteral("MY LINES") : QStringLiteral("MEINE LINIEN"));

        // Chevron only on the tappable banner without a trailing component.
        QVERIFY(find(item(window, "tapBanner"), "bannerChevron")->isVisible());
        QVERIFY(!find(item(window, "plainBanner"), "bannerChevron")->isVisible());
        QVERIFY(!find(item(window, "trailingBanner"), "bannerChevron")->isVisible());

        // Expanded pill tabs share the track's width equally.
        QQuickItem* tabs = item(window, "pillTabs");
        QQuickItem* first = find(tabs, "pillSegment0");
        QQuickItem* last = find(tabs, "pillSegment2");
        QVERIFY(first && last);
        QVERIFY(qAbs(first->width() - last->width()) < 1);
        QVERIFY(qAbs(3 * first->width() - (tabs->width() - 6)) < 2);

        // Tapping the selected segment selects it again.
        QVERIFY(AppDriver::click(window, last));
        QCOMPARE(window->property("selects").toInt(), 1);
        QCOMPARE(window->property("selectedMode").toString(), QStringLiteral("bus"));

        QVERIFY(AppDriver::click(window, item(window, "tapBanner")));
        QCOMPARE(window->property("bannerTaps").toInt(), 1);
        QQuickItem* retry = find(item(window, "errorView"), "retryButton");
        QVERIFY(retry);
        QCOMPARE(retry->property("text").toString(),
                 english ? QStringLiteral("Try again") : QStringLiteral("Erneut versuchen"));
        QVERIFY(AppDriver::click(window, retry));
        QCOMPARE(window->property("retries").toInt(), 1);

        // The page paints the theme's surface.
        const QString name = QStringLiteral("widgets_%1_%2").arg(mode, language);
        const QImage shot = Screens::save(window, name);
        QCOMPARE(shot.pixelColor(2, shot.height() - 2).rgb(), Theme::instance()->scheme().surface.rgb());

        // A message with undo over the page; its action undoes and hides it.
        bool undone = false;
        showUndoSnack(english ? QStringLiteral("Favourite removed") : QStringLiteral("Favorit entfernt"),
                      [&undone] { undone = true; });
        QQuickItem* action = item(window, "snackAction");
        QVERIFY(action);
        QTRY_VERIFY(action->isVisible());
        QCOMPARE(action->property("text").toString(),
                 english ? QStringLiteral("Undo") : QStringLiteral("Rückgängig"));
        QTest::qWait(200);  // the fade-in
        Screens::save(window, name + QStringLiteral("_snack"));
        QVERIFY(AppDriver::click(window, action));
        QVERIFY(undone);
        QVERIFY(!SnackHost::instance()->shown());
    }

    // The readable column's check of the screen tests finds what strays from the column and
    // the rows with dead margins, and lets maps and what is drawn over them be.
    void columnCheck() {
        Screens::failOnQmlWarnings();
        QQmlApplicationEngine engine;
        kolvanePrepareEngine(&engine);
        engine.load(QUrl::fromLocalFile(QStringLiteral(KOLVANE_SOURCE_DIR "/tests/screens/qml/ColumnCheck.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        RenderBackend::adaptWindow(window);
        QVERIFY(window && Screens::waitForFrame(window));
        QStringList faults = Screens::columnFaults(window);
        faults.sort();
        QCOMPARE(faults.size(), 4);
        QVERIFY2(faults.at(0).startsWith(QStringLiteral("halfCard")) && faults.at(0).contains(QStringLiteral("a press at x 328 goes to nothing")),
                 qPrintable(faults.at(0)));
        QVERIFY2(faults.at(1).startsWith(QStringLiteral("paintedRow")) && faults.at(1).endsWith(QStringLiteral("(row outside the column)")),
                 qPrintable(faults.at(1)));
        QVERIFY2(faults.at(2).startsWith(QStringLiteral("strayText")), qPrintable(faults.at(2)));
        QVERIFY2(faults.at(3).startsWith(QStringLiteral("wideArea")), qPrintable(faults.at(3)));
    }

    // The layout check finds square filled buttons, tints past a card's rounded corners, marks
    // over letters, sections standing empty and a way back that scrolls away, and lets their
    // sound counterparts be.
    void layoutCheck() {
        Screens::failOnQmlWarnings();
        QQmlApplicationEngine engine;
        kolvanePrepareEngine(&engine);
        engine.load(QUrl::fromLocalFile(QStringLiteral(KOLVANE_SOURCE_DIR "/tests/screens/qml/LayoutCheck.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        RenderBackend::adaptWindow(window);
        QVERIFY(window && Screens::waitForFrame(window));
        QStringList faults = Screens::layoutFaults(window);
        faults.sort();
        QCOMPARE(faults.size(), 5);
        QVERIFY2(faults.at(0).startsWith(QStringLiteral("backButton out of reach once its list is scrolled to the end")),
                 qPrintable(faults.at(0)));
        QVERIFY2(faults.at(1).startsWith(QStringLiteral("boxTint sticks out past the rounded corner")), qPrintable(faults.at(1)));
        QVERIFY2(faults.at(2).startsWith(QStringLiteral("markOnName lies over")) && faults.at(2).endsWith(QStringLiteral("\"U1\"")),
                 qPrintable(faults.at(2)));
        QVERIFY2(faults.at(3) == QStringLiteral("section sectionTitle \"STANDING EMPTY\" has nothing under it"), qPrintable(faults.at(3)));
        QVERIFY2(faults.at(4).startsWith(QStringLiteral("squareButton (a filled button with square corners")), qPrintable(faults.at(4)));
        // With the way back in a bar that stays, the page passes.
        window->setProperty("backStays", true);
        QVERIFY(Screens::waitForFrame(window));
        QVERIFY(!Screens::layoutFaults(window).join(QLatin1Char('\n')).contains(QStringLiteral("backButton")));
    }
};

QTEST_MAIN(TestWidgetsGallery)
#include "test_widgets_gallery.moc"
