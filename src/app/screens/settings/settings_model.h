#pragma once
// The view-model of the settings screen: the widget pins, the live-activity switch, theme,
// language, the search history and the page's texts. It follows every change of the
// favourites and settings stores and of the language. SettingsScreen.qml uses it as
// `SettingsModel`.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"
#include "widgets/keyed_rows.h"
#include "services/favorites_store.h"
#include "services/settings_store.h"

class KOLVANE_APP_EXPORT SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // One map per pin in stored order: key, name, lines, allLines; keyed by key.
    Q_PROPERTY(KeyedRows* pins READ pinRows CONSTANT)
    Q_PROPERTY(bool hasPins READ hasPins NOTIFY changed)
    Q_PROPERTY(bool liveActivity READ liveActivity NOTIFY changed)
    // "light", "dark" or "system".
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)
    // The stored language in its canonical form; empty when the device's language is followed.
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(int historyCount READ historyCount NOTIFY changed)
    Q_PROPERTY(QString historyText READ historyText NOTIFY changed)
    // The page's fixed texts in the current language, by name.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    // The stores are there (false only when the application runs without them).
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
public:
    // With the stores of the running application.
    explicit SettingsModel(QObject* parent = nullptr);
    SettingsModel(FavoritesStore* favorites, SettingsStore* settings, QObject* parent = nullptr);

    QVariantList pins() const;
    KeyedRows* pinRows() const { return m_pins; }
    bool hasPins() const;
    bool liveActivity() const;
    QString themeMode() const;
    QString language() const;
    int historyCount() const;
    QString historyText() const { return historyText(historyCount()); }
    QVariantMap texts() const;
    bool ready() const { return m_favorites && m_settings; }

    // "No search history saved", "1 entry saved", "n entries saved" (and German).
    static QString historyText(int count);
    // The language code as the locale type spells it today; empty stays empty.
    static QString canonicalLanguage(const QString& code);
    static QString independenceNote();

    Q_INVOKABLE void removePin(int index);
    Q_INVOKABLE void movePin(int from, int to);
    Q_INVOKABLE void setLiveActivity(bool on);
    Q_INVOKABLE void setThemeMode(const QString& mode);
    // Empty follows the device; otherwise the language code alone.
    Q_INVOKABLE void chooseLanguage(const QString& code);
    // Clears the search history and the recent places, offering to undo both.
    Q_INVOKABLE void clearHistory();

signals:
    void changed();

private:
    void watch();

    QPointer<FavoritesStore> m_favorites;
    QPointer<SettingsStore> m_settings;
    KeyedRows* m_pins = nullptr;
};
