#include "app_driver.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "fixtures.h"
#include "screenshot.h"
#include "services/preference_store.h"
#include "services/settings_store.h"
#include "task_outcome.h"

namespace AppDriver {

std::unique_ptr<Application> start(const QTemporaryDir& dir, const QString& mode, const QString& language,
                                   AppOptions options) {
    const QString path = dir.filePath(QStringLiteral("prefs-%1-%2.json").arg(mode, language));
    QFile::remove(path);
    {
        PreferenceStore store(path);
        store.load();
        SettingsStore settings(&store);
        settings.setThemeMode(mode == QLatin1String("dark") ? SettingsStore::ThemeMode::Dark
                                                           : SettingsStore::ThemeMode::Light);
        settings.setLanguageCode(language);
    }
    options.preferencesPath = path;
    if (options.railDataFolder.isEmpty()) options.railDataFolder = Fixtures::railData();
    auto app = std::make_unique<Application>(std::move(options));
    auto out = TaskTest::start(app->start());
    TaskTest::settle(out);
    if (!out->value.value_or(false) || !app->window() || !Screens::waitForFrame(app->window())) return nullptr;
    return app;
}

QQuickItem* find(QQuickItem* root, const QString& name, bool visibleOnly) {
    if (!root) return nullptr;
    if (root->objectName() == name && (!visibleOnly || root->isVisible())) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* hit = find(child, name, visibleOnly)) return hit;
    return nullptr;
}

QPoint centre(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

bool click(QQuickWindow* window, QQuickItem* target) {
    if (!target || !target->isVisible()) return false;
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(target));
    return true;
}

void type(QQuickWindow* window, const QString& text) {
    for (QChar c : text) QTest::keyClick(window, c.toLatin1());
}

}  // namespace AppDriver
