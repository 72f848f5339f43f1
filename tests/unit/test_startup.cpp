// Start-up in its order, the language it chooses, the failure window when the station
// data cannot be loaded, and the order of shutdown.
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "api/api_exception.h"
#include "api/http.h"
#include "app.h"
#include "app_scope.h"
#include "l10n/l10n.h"
#include "services/clock.h"
#include "services/preference_store.h"
#include "services/settings_store.h"
#include "services/shell_controller.h"
#include "task_outcome.h"

namespace {

QCoro::Task<QList<Station>> someStations() {
    Station a;
    a.diva = 60201234;
    a.name = QStringLiteral("Stephansplatz");
    a.lines = {QStringLiteral("U1"), QStringLiteral("U3")};
    co_return QList<Station>{a};
}

QCoro::Task<QList<Station>> brokenStations() {
    throw ApiException(QStringLiteral("broken"));
    co_return {};
}

QQuickItem* find(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* hit = find(child, name)) return hit;
    return nullptr;
}

// Stores `language` (empty: follow the system) in a fresh preference file.
QString preferencesWith(const QTemporaryDir& dir, const QString& language) {
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    PreferenceStore store(path);
    store.load();
    SettingsStore settings(&store);
    settings.setLanguageCode(language);
    return path;
}

bool startApp(Application& app) {
    auto out = TaskTest::start(app.start());
    TaskTest::settle(out);
    return out->done && out->value.value_or(false);
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void cleanup() { useLanguage(QStringLiteral("de")); }

    void runsInOrderAndCreatesLazyEntriesOnDemand() {
        QTemporaryDir dir;
        Application app({preferencesWith(dir, {}), [] { return someStations(); }, QStringList{"de-AT"}});
        QVERIFY(startApp(app));
        QCOMPARE(app.steps(), (QStringList{"preferences", "stations", "widgets", "network", "settings", "language",
                                           "scope", "frame"}));
        QCOMPARE(app.stations().size(), 1);

        // The entries keep the scope's fixed order.
        AppScope* scope = app.scope();
        const QStringList entries = scope->entries();
        QCOMPARE(entries, (QStringList{"SettingsStore", "Clock", "ShellController"}));
        qsizetype last = -1;
        for (const QString& entry : entries) {
            const qsizetype at = Application::scopeOrder().indexOf(entry);
            QVERIFY2(at > last, qPrintable(entry));
            last = at;
        }
        QVERIFY(!scope->isLazy(QStringLiteral("SettingsStore")));
        QCOMPARE(scope->get<SettingsStore>(), app.settings());

        // The home shell watches the shell controller from the first frame, on tab 1; no
        // countdown has asked for the clock yet.
        QVERIFY(scope->isCreated(QStringLiteral("ShellController")));
        QCOMPARE(scope->get<ShellController>()->index(), 1);
        QVERIFY(!scope->isCreated(QStringLiteral("Clock")));
        Clock* clock = scope->get<Clock>();
        QVERIFY(clock);
        QCOMPARE(scope->get<Clock>(), clock);
        QCOMPARE(AppScope::current(), scope);
    }

    void language_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<bool>("english");
        QTest::newRow("system starts with English") << "" << QStringList{"en-GB", "de-AT"} << true;
        QTest::newRow("system starts with German") << "" << QStringList{"de-AT", "en-US"} << false;
        QTest::newRow("English second only") << "" << QStringList{"fr-FR", "en-US"} << false;
        QTest::newRow("no system languages") << "" << QStringList{} << false;
        QTest::newRow("stored English beats the system") << "en" << QStringList{"de-AT"} << true;
        QTest::newRow("stored German beats the system") << "de" << QStringList{"en-US"} << false;
    }
    void language() {
        QFETCH(QString, stored);
        QFETCH(QStringList, system);
        QFETCH(bool, english);
        useLanguage(english ? QStringLiteral("de") : QStringLiteral("en"));  // the opposite first
        QTemporaryDir dir;
        Application app({preferencesWith(dir, stored), [] { return someStations(); }, system});
        QVERIFY(startApp(app));
        QCOMPARE(isEnglish(), english);
        QQuickItem* label = find(app.window()->contentItem(), QStringLiteral("navTab0"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), english ? QStringLiteral("Map") : QStringLiteral("Karte"));
    }

    void unloadableStationDataEndsTheProcess_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        QTest::newRow("de") << "de"
                            << "Die Haltestellendaten konnten nicht geladen werden, daher kann Kolvane nicht starten."
                            << "Schließen";
        QTest::newRow("en") << "en" << "The station data could not be loaded, so Kolvane cannot start." << "Close";
    }
    void unloadableStationDataEndsTheProcess() {
        QFETCH(QString, stored);
        QFETCH(QString, message);
        QFETCH(QString, button);
        QTemporaryDir dir;
        Application app({preferencesWith(dir, stored), [] { return brokenStations(); }, QStringList{"en"}});
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(!startApp(app));
        QVERIFY(app.failed());
        QVERIFY(!app.scope());  // no frame, no services
        QQuickWindow* window = app.window();
        QVERIFY(window);
        QCOMPARE(window->objectName(), QStringLiteral("failureWindow"));
        QCOMPARE(find(window->contentItem(), QStringLiteral("failureMessage"))->property("text").toString(), message);
        // Qt's own button text speaks the language too.
        QQuickItem* buttons = find(window->contentItem(), QStringLiteral("failureButtons"));
        QVERIFY(buttons);
        QStringList texts;
        for (QQuickItem* child : buttons->findChildren<QQuickItem*>())
            if (child->inherits("QQuickAbstractButton")) texts.append(child->property("text").toString());
        QVERIFY2(texts.contains(button), qPrintable(texts.join(',')));
        QVERIFY(finished.isEmpty());
        window->close();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 1);
    }

    void shutsDownEngineThenLazyEntriesThenServices() {
        QTemporaryDir dir;
        QStringList order;
        {
            Application app({preferencesWith(dir, {}), [] { return someStations(); }, QStringList{"de"}});
            QVERIFY(startApp(app));
            auto record = [&order](QObject* object, const QString& name) {
                QObject::connect(object, &QObject::destroyed, [&order, name] { order.append(name); });
            };
            record(app.engine(), QStringLiteral("engine"));
            record(app.scope()->get<ShellController>(), QStringLiteral("ShellController"));
            record(app.scope()->get<Clock>(), QStringLiteral("Clock"));
            record(app.settings(), QStringLiteral("SettingsStore"));
            record(app.json(), QStringLiteral("JsonClient"));
            record(app.preferences(), QStringLiteral("PreferenceStore"));
        }
        // Lazy entries go latest created first: the clock was looked up after the shell.
        QCOMPARE(order, (QStringList{"engine", "Clock", "ShellController", "SettingsStore", "JsonClient",
                                     "PreferenceStore"}));
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
