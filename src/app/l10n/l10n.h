#pragma once
// The user's language for the whole process. Every text has a German and an English
// wording and is chosen where it is shown, by asking the current localisation.

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app_export.h"

class KOLVANE_APP_EXPORT AppLocalizations {
public:
    virtual ~AppLocalizations() = default;
    virtual QString localeName() const = 0;  // "de" or "en"
    bool isEnglish() const { return localeName() == QLatin1String("en"); }
};

class KOLVANE_APP_EXPORT AppLocalizationsDe final : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("de"); }
};

class KOLVANE_APP_EXPORT AppLocalizationsEn final : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("en"); }
};

// The language code of `preferred`, else of the first system locale; "en" stays English,
// everything else (and nothing at all) is German. Deprecated codes are canonicalised.
KOLVANE_APP_EXPORT QLocale resolveAppLocale(const std::optional<QString>& preferred,
                                            const std::optional<QStringList>& systemLocales = {});
// Makes the localisation of resolveAppLocale's result current and returns it.
KOLVANE_APP_EXPORT const AppLocalizations& useLanguage(const std::optional<QString>& preferred,
                                                       const std::optional<QStringList>& systemLocales = {});
// The localisation for "de" or "en"; any other language is a programming error.
KOLVANE_APP_EXPORT const AppLocalizations& lookupAppLocalizations(const QString& locale);
// The current localisation (German until useLanguage says otherwise).
KOLVANE_APP_EXPORT const AppLocalizations& currentLocalizations();

// True while the current localisation is English.
KOLVANE_APP_EXPORT bool isEnglish();
// The wording of the current language.
inline QString pick(const QString& en, const QString& de) { return isEnglish() ? en : de; }

class QQmlEngine;
class QJSEngine;

// The change-notifying face of the current language, for QML and view-models. QML
// bindings track properties, not calls: bind to `english` (or read it next to pick())
// so that a text follows a language change.
class KOLVANE_APP_EXPORT Language : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool english READ english NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
public:
    static Language* instance();
    static Language* create(QQmlEngine*, QJSEngine*);
    bool english() const { return isEnglish(); }
    QString code() const { return currentLocalizations().localeName(); }
    Q_INVOKABLE QString pick(const QString& en, const QString& de) const { return ::pick(en, de); }

signals:
    void changed();

private:
    // No default constructor: Qt 6.4 would use it for QML instead of create().
    explicit Language(QObject* parent) : QObject(parent) {}
};
