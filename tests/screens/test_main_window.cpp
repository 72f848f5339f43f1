// The main window as a user sees it, in a real X window: title, size, the theme's surface
// and the navigation bar along the bottom.
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "app.h"
#include "screenshot.h"
#include "services/preference_store.h"
#include "services/settings_store.h"
#include "task_outcome.h"
#include "theme.h"

namespace {
QCoro::Task<QList<Station>> noStations() {
    co_return QList<Station>{};
}
QQuickItem* find(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* hit = find(child, name)) return hit;
    return nullptr;
}
}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void cleanup() { Theme::instance()->setMode(QStringLiteral("system")); }

    void showsTheFrameInTheThemeOfTheSettings_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void showsTheFrameInTheThemeOfTheSettings() {
        QFETCH(QString, theme);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.json"));
        {
            PreferenceStore store(path);
            store.load();
            SettingsStore(&store).setThemeMode(theme == QLatin1String("dark") ? SettingsStore::ThemeMode::Dark
                                                                              : SettingsStore::ThemeMode::Light);
        }
        AppOptions options;
        options.preferencesPath = path;
        options.loadStations = [] { return noStations(); };
        options.systemLanguages = QStringList{"de"};
        Application app(std::move(options));
        auto out = TaskTest::start(app.start());
        TaskTest::settle(out);
        QVERIFY(out->value.value_or(false));
        QQuickWindow* window = app.window();
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Kolvane"));
        QCOMPARE(window->size(), QSize(430, 900));
        QTest::qWait(300);  // the theme's colour animation
        const QImage shot = Screens::save(window, QStringLiteral("main_window_") + theme);
        QVERIFY(!shot.isNull());
        const qreal scale = shot.width() / 430.0;
        QCOMPARE(shot.pixelColor(5, shot.height() / 2).rgb(), Theme::instance()->scheme().surface.rgb());
        // The navigation bar fills the bottom edge in its own colour.
        QQuickItem* bar = find(window->contentItem(), QStringLiteral("navBar"));
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(qRound(bar->mapToScene(QPointF(0, bar->height())).y()), 900);
        QCOMPARE(shot.pixelColor(2, shot.height() - int(4 * scale)).rgb(),
                 Theme::instance()->components().navBarBackground.rgb());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
