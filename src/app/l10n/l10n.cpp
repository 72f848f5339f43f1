/*
 * Reduces locale names of many spellings to German or English and keeps one process-wide pointer
 * to the localisation in use. useLanguage resolves a code, looks up one of two constant objects,
 * moves the pointer and then lets the Language singleton notify its listeners.
 */
#include "l10n/l10n.h"

#include <QCoreApplication>
#include <QHash>
#include <QJSEngine>
#include <QRegularExpression>

namespace {

const AppLocalizationsDe kGerman;
const AppLocalizationsEn kEnglish;
const AppLocalizations* g_current = &kGerman;

// "de_AT.UTF-8" and "de-AT" both become "de", and " NO " becomes "nb".
QString languageCode(const QString& locale) {
    QString code = locale.trimmed();
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[-_@.]")));
    if (cut >= 0) code.truncate(cut);
    code = code.toLower();
    // Deprecated ISO 639 codes and their replacements.
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("no"), QStringLiteral("nb")},
        {QStringLiteral("tl"), QStringLiteral("fil")},
    };
    return replaced.value(code, code);
}

}  // namespace

QLocale resolveAppLocale(const std::optional<QString>& preferred,
                         const std::optional<QStringList>& systemLocales) {
    QString code;
    // A blank preference counts as none, but an unsupported one such as "fr" still beats an
    // English system locale and ends as German.
    if (preferred && !preferred->trimmed().isEmpty()) {
        code = languageCode(*preferred);
    } else if (systemLocales && !systemLocales->isEmpty()) {
        code = languageCode(systemLocales->constFirst());
    }
    return QLocale(code == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("de"));
}

const AppLocalizations& lookupAppLocalizations(const QString& locale) {
    const QString code = languageCode(locale);
    if (code == QLatin1String("en")) return kEnglish;
    // Where assertions are compiled out, any other language falls through to German.
    Q_ASSERT_X(code == QLatin1String("de"), "lookupAppLocalizations", "unsupported language");
    return kGerman;
}

const AppLocalizations& useLanguage(const std::optional<QString>& preferred,
                                    const std::optional<QStringList>& systemLocales) {
    const QLocale locale = resolveAppLocale(preferred, systemLocales);
    const AppLocalizations& next = lookupAppLocalizations(QLocale::languageToCode(locale.language()));
    const bool changed = &next != g_current;
    g_current = &next;
    // The pointer has already moved, so bindings that re-evaluate during the signal read the new
    // language.
    if (changed) emit Language::instance()->changed();
    return next;
}

const AppLocalizations& currentLocalizations() {
    return *g_current;
}

bool isEnglish() {
    return g_current == &kEnglish;
}

Language* Language::instance() {
    static Language language(nullptr);
    return &language;
}

Language* Language::create(QQmlEngine*, QJSEngine*) {
    Language* language = instance();
    // The instance is a function-local static; without this the QML engine would take ownership
    // and delete it.
    QJSEngine::setObjectOwnership(language, QJSEngine::CppOwnership);
    return language;
}
