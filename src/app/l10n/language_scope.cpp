/*
 * Carries a change of locale through in a fixed order: the current localisation, then Qt's
 * translators, then the engine's retranslation and refreshed(). Texts that are evaluated again at
 * the end therefore find both sources already switched.
 */
#include "l10n/language_scope.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QQmlEngine>
#include <QTranslator>

#include "l10n/l10n.h"

LanguageScope::LanguageScope(QObject* parent) : QObject(parent) {}

LanguageScope::~LanguageScope() {
    // An empty code only uninstalls and deletes, so no translator outlives the scope.
    installQtTranslations(QString());
}

bool LanguageScope::apply(const QLocale& locale) {
    const QString code = QLocale::languageToCode(locale.language());
    if (code == m_code) return false;
    // Must be read before m_code is overwritten, since an empty code is the only mark of the first
    // call.
    const bool first = m_code.isEmpty();
    m_code = code;
    // Texts chosen from the current localisation update through Language::changed.
    useLanguage(code);
    installQtTranslations(code);
    if (first) return false;
    if (m_engine) m_engine->retranslate();
    emit refreshed();
    return true;
}

void LanguageScope::installQtTranslations(const QString& code) {
    for (QTranslator* translator : std::as_const(m_translators)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    m_translators.clear();
    // Qt's own texts are English already.
    if (code.isEmpty() || code == QLatin1String("en") || !QCoreApplication::instance()) return;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const auto& catalogue : {QStringLiteral("qtbase_"), QStringLiteral("qtdeclarative_")}) {
        auto* translator = new QTranslator;
        if (translator->load(catalogue + code, dir) && QCoreApplication::installTranslator(translator)) {
            // Only installed catalogues are kept, which is what qtTranslationsLoaded() reports on.
            m_translators.append(translator);
        } else {
            delete translator;
        }
    }
}
