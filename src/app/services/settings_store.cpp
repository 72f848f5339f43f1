/*
 * Keeps the three settings in memory and mirrors them to the preference store. The constructor
 * reads the stored values once; after that each setter updates the member, writes it through and
 * then emits changed(), even when the value is the same. The store is not owned and must be
 * non-null from construction on.
 */
#include "services/settings_store.h"

#include <QLocale>

#include "services/preference_store.h"

namespace {

const QString kThemeKey = QStringLiteral("theme_mode");
const QString kLanguageKey = QStringLiteral("language");
const QString kLiveActivityKey = QStringLiteral("live_activity");

// The language code as the locale type spells it today ("iw" becomes "he").
QString canonicalLanguage(const QString& code) {
    // QLocale falls back to the C locale for a code it does not recognise; such a code is kept,
    // trimmed and in lower case. For a known one only the language remains: "de_AT" becomes "de".
    const QLocale locale(code);
    if (locale.language() == QLocale::C) return code.trimmed().toLower();
    return QLocale::languageToCode(locale.language());
}

}  // namespace

SettingsStore::SettingsStore(PreferenceStore* preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences) {
    // A missing or unknown name matches no mode and leaves the default, Light.
    const QString theme = m_preferences->getString(kThemeKey).value_or(QString());
    for (ThemeMode mode : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark}) {
        if (themeModeName(mode) == theme) {
            m_themeMode = mode;
            break;
        }
    }
    const QString language = m_preferences->getString(kLanguageKey).value_or(QString());
    if (!language.isEmpty()) m_locale = language;
    m_liveActivity = m_preferences->getBool(kLiveActivityKey).value_or(true);
}

QString SettingsStore::themeModeName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::System: return QStringLiteral("system");
    case ThemeMode::Light: return QStringLiteral("light");
    case ThemeMode::Dark: return QStringLiteral("dark");
    }
    return QStringLiteral("light");
}

void SettingsStore::setThemeMode(ThemeMode mode) {
    m_themeMode = mode;
    m_preferences->setString(kThemeKey, themeModeName(mode));
    emit changed();
}

void SettingsStore::setLanguage(const std::optional<QString>& locale) {
    // Blank text counts as no choice; the key is removed so that the next start follows the system
    // too.
    if (!locale || locale->trimmed().isEmpty()) {
        m_locale.reset();
        m_preferences->remove(kLanguageKey);
    } else {
        m_locale = canonicalLanguage(*locale);
        m_preferences->setString(kLanguageKey, *m_locale);
    }
    emit changed();
}

void SettingsStore::setLanguageCode(const QString& code) {
    setLanguage(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
}

void SettingsStore::setLiveActivity(bool on) {
    m_liveActivity = on;
    m_preferences->setBool(kLiveActivityKey, on);
    emit changed();
}
