// The main window as a user sees it, in a real X window.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app_entry.h"
#include "screenshot.h"

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void showsProductNameOnMaterialPage_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "Light";
        QTest::newRow("dark") << "Dark";
    }
    void showsProductNameOnMaterialPage() {
        QFETCH(QString, theme);
        QQmlApplicationEngine engine;
        kolvanePrepareEngine(&engine);
        engine.load(QUrl(QString::fromLatin1(kKolvaneMainQml)));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        QVERIFY(window);
        // The desktop's scheme, as the Material style would read it from the system.
        QQmlProperty(window, QStringLiteral("Material.theme"), qmlContext(window))
            .write(theme == QLatin1String("Dark") ? 1 : 0);
        QCOMPARE(window->title(), QStringLiteral("Kolvane"));
        QCOMPARE(window->width(), 430);
        QCOMPARE(window->height(), 900);
        const QImage shot = Screens::save(window, QStringLiteral("main_window_") + theme.toLower());
        QVERIFY(!shot.isNull());
        // The page paints the Material background: light near white, dark near black.
        const QColor corner = shot.pixelColor(5, 5);
        if (theme == QLatin1String("Light")) QVERIFY2(corner.lightness() > 200, qPrintable(corner.name()));
        else QVERIFY2(corner.lightness() < 80, qPrintable(corner.name()));
        // Something is drawn in the middle (the product name).
        bool ink = false;
        const QColor bg = corner;
        for (int x = 100; x < 330 && !ink; ++x)
            ink = qAbs(shot.pixelColor(x * shot.width() / 430, shot.height() / 2).lightness() - bg.lightness()) > 60;
        QVERIFY(ink);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
