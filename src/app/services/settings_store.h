#pragma once
// The user's three settings: theme mode, interface language and the live-activity switch.

#include <QObject>
#include <QString>
#include <optional>

#include "app_export.h"

class PreferenceStore;

class KOLVANE_APP_EXPORT SettingsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(ThemeMode themeMode READ themeMode WRITE setThemeMode NOTIFY changed)
    // The chosen language code, or empty to follow the system.
    Q_PROPERTY(QString language READ languageCode NOTIFY changed)
    Q_PROPERTY(bool liveActivity READ liveActivity WRITE setLiveActivity NOTIFY changed)
public:
    enum class ThemeMode { System, Light, Dark };
    Q_ENUM(ThemeMode)

    explicit SettingsStore(PreferenceStore* preferences, QObject* parent = nullptr);

    ThemeMode themeMode() const { return m_themeMode; }
    std::optional<QString> locale() const { return m_locale; }
    QString languageCode() const { return m_locale.value_or(QString()); }
    bool liveActivity() const { return m_liveActivity; }

    static QString themeModeName(ThemeMode mode);

    void setThemeMode(ThemeMode mode);
    // None follows the system; otherwise the language code in its canonical form.
    void setLanguage(const std::optional<QString>& locale);
    Q_INVOKABLE void setLanguageCode(const QString& code);  // empty: system
    void setLiveActivity(bool on);

signals:
    void changed();

private:
    PreferenceStore* m_preferences;
    ThemeMode m_themeMode = ThemeMode::Light;
    std::optional<QString> m_locale;
    bool m_liveActivity = true;
};
