// The main window as a user sees it, in a real X window: title, size, the theme's surface
// and the navigation bar along the bottom.
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "theme.h"

namespace {
QCoro::Task<QList<Station>> noStations() {
    co_return QList<Station>{};
}
}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
    AppDriver m_driver;

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void cleanup() { m_driver.stop(); }

    void showsTheFrameInTheThemeOfTheSettings_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void showsTheFrameInTheThemeOfTheSettings() {
        QFETCH(QString, theme);
        AppOptions options;
        options.loadStations = [] { return noStations(); };
        options.systemLanguages = QStringList{"de"};
        QVERIFY(m_driver.start(theme, QStringLiteral("de"), std::move(options)));
        QQuickWindow* window = m_driver.window();
        QCOMPARE(window->title(), QStringLiteral("Kolvane"));
        QCOMPARE(window->size(), QSize(430, 900));
        QTest::qWait(300);  // the theme's colour animation
        const QImage shot = m_driver.save(QStringLiteral("main_window_") + theme);
        QVERIFY(!shot.isNull());
        const qreal scale = shot.width() / 430.0;
        QCOMPARE(shot.pixelColor(5, shot.height() / 2).rgb(), Theme::instance()->scheme().surface.rgb());
        // The navigation bar fills the bottom edge in its own colour.
        QQuickItem* bar = m_driver.item(QStringLiteral("navBar"));
        QVERIFY(bar);
        QCOMPARE(qRound(bar->mapToScene(QPointF(0, bar->height())).y()), 900);
        QCOMPARE(shot.pixelColor(2, shot.height() - int(4 * scale)).rgb(),
                 Theme::instance()->components().navBarBackground.rgb());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
