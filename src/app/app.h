#pragma once
// Start-up, the frame and shutdown of the application. Start-up opens the preferences and
// loads the station data together, builds the long-lived services once, chooses the
// language, assembles the dependency scope and starts the frame. Destruction tears down
// in reverse: the QML engine first, then the scope's lazy entries, then the long-lived
// services.

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "models/station.h"

class AppScope;
class JsonClient;
class LanguageScope;
class PreferenceStore;
class QQmlApplicationEngine;
class QQuickWindow;
class SettingsStore;

// Loads the station data; throws when it cannot.
using StationLoader = std::function<QCoro::Task<QList<Station>>()>;

// The stations of the shipped data file (or of `path`); throws ApiException when the file
// is missing or has not the expected form.
KOLVANE_APP_EXPORT QCoro::Task<QList<Station>> loadShippedStations(QString path = QStringLiteral(":/assets/data/stations.json"));

struct KOLVANE_APP_EXPORT AppOptions {
    QString preferencesPath;                     // empty: the per-user default file
    StationLoader loadStations;                  // empty: loadShippedStations
    std::optional<QStringList> systemLanguages;  // none: the desktop's preferred languages
};

class KOLVANE_APP_EXPORT Application : public QObject {
    Q_OBJECT
public:
    // The dependency scope's entries in their fixed order. Entries whose services are not
    // part of the application yet are simply not provided.
    static const QStringList& scopeOrder();

    explicit Application(AppOptions options = {}, QObject* parent = nullptr);
    ~Application() override;

    // Runs start-up. True once the frame is shown; false when the station data could not
    // be loaded: a small window says so, and closing it emits finished(1).
    QCoro::Task<bool> start();

    // Start-up steps done so far, in order.
    QStringList steps() const { return m_steps; }
    bool failed() const { return m_failed; }

    AppScope* scope() const { return m_scope.get(); }
    QQmlApplicationEngine* engine() const { return m_engine.get(); }
    // The main window, or the failure window.
    QQuickWindow* window() const;
    PreferenceStore* preferences() const { return m_preferences.get(); }
    SettingsStore* settings() const { return m_settings.get(); }
    JsonClient* json() const { return m_json.get(); }
    LanguageScope* languageScope() const { return m_language.get(); }
    const QList<Station>& stations() const { return m_stations; }

    // The frame's language from the settings and the system's languages.
    QLocale frameLocale() const;

    // Acts on a launch link (no source delivers one on the desktop).
    void handleLaunch(const std::optional<QUrl>& link);

    // The licence of the emoji images, from `path`.
    static void registerLicenses(const QString& emojiLicensePath = QStringLiteral(":/assets/emoji/LICENSE"));

    // The text of the failure window.
    static QString stationDataFailedText();

signals:
    // The application wants the process to end with `exitCode`.
    void finished(int exitCode);

private:
    void step(const QString& name) { m_steps.append(name); }
    void applySettings();
    void assembleScope();
    bool loadQml(const QString& url);
    void showFailure();
    void watchWindow();
    QCoro::Task<> handleInitialLaunch();

    AppOptions m_options;
    QStringList m_steps;
    bool m_failed = false;
    bool m_started = false;
    QList<Station> m_stations;
    // Long-lived services, in construction order (destroyed in reverse).
    std::unique_ptr<PreferenceStore> m_preferences;
    std::unique_ptr<JsonClient> m_json;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<LanguageScope> m_language;
    std::unique_ptr<AppScope> m_scope;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
