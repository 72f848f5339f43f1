// The driver's aim, in a real window: it waits for a layout that has not placed what was just
// shown, and a click whose press its target does not get fails at once, naming what took it.
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

#include "app_driver.h"
#include "screenshot.h"

class TestDriverAim : public QObject {
    Q_OBJECT
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    QQuickItem* item(const char* name) { return AppDriver::find(m_window->contentItem(), QString::fromLatin1(name)); }
    QObject* sheet() { return m_window->findChild<QObject*>(QStringLiteral("sheet")); }
    int count(const char* property) { return m_window->property(property).toInt(); }
    static QRectF box(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void init() {
        Screens::failOnQmlWarnings();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->load(QUrl::fromLocalFile(QStringLiteral(KOLVANE_SOURCE_DIR "/tests/screens/qml/AimCheck.qml")));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window && Screens::waitForFrame(m_window));
    }
    void cleanup() {
        m_engine.reset();
        m_window = nullptr;
    }

    // Shown a moment ago, the banner still stands over the button until the layout runs;
    // the click lands on the button where the next frame shows it.
    void aimsAtWhatTheNextFrameShows() {
        QQuickItem* target = item("target");
        m_window->setProperty("bannerShown", true);
        QVERIFY(box(item("banner")).contains(AppDriver::centre(target)));
        QVERIFY(AppDriver::click(m_window, target));
        QCOMPARE(count("targetClicks"), 1);
        QCOMPARE(count("bannerPresses"), 0);
        QVERIFY(!box(item("banner")).intersects(box(target)));
    }

    // What counts as the press reaching its target.
    void pressReachesItsTarget() {
        QVERIFY(AppDriver::click(m_window, item("target")));
        QCOMPARE(count("targetClicks"), 1);
        // The area under a label takes the label's press.
        QVERIFY(AppDriver::click(m_window, item("labelOnArea")));
        QCOMPARE(count("labelClicks"), 1);
        // Nothing takes a press on a bare label: nothing over it took it either.
        QVERIFY(AppDriver::click(m_window, item("bareLabel")));
    }

    // An item drawn over the target takes the press: the click fails and says what took it
    // and where the target stood.
    void pressTakenOverTheTarget() {
        item("cover")->setVisible(true);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("aimed at target \\(at \\d+,\\d+ \\d+x\\d+\\) went to "
                                                               "QQuickMouseArea in cover \\(at 0,0 400x600\\)")));
        QVERIFY(!AppDriver::click(m_window, item("target")));
        QCOMPARE(count("targetClicks"), 0);
    }

    // A press beside a modal sheet closes it: that is what it was for. A shade that closes
    // nothing has taken the press from the page.
    void pressBesideASheet() {
        QObject* popup = sheet();
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        QVERIFY(AppDriver::click(m_window, item("sheetButton")));
        QVERIFY(AppDriver::click(m_window, item("target")));
        QVERIFY(!popup->property("opened").toBool());
        QCOMPARE(count("targetClicks"), 0);
        QTRY_VERIFY(!popup->property("visible").toBool());

        popup->setProperty("closePolicy", 0);
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("aimed at target .* went to the popups' shade")));
        QVERIFY(!AppDriver::click(m_window, item("target")));
        QVERIFY(popup->property("opened").toBool());
    }
};

QTEST_MAIN(TestDriverAim)
#include "test_driver_aim.moc"
