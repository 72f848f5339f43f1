#pragma once
// Makes the frame's locale the current localisation. The first locale applied sets the
// language quietly; every later change of language also swaps Qt's own translations
// (dialog buttons and the like) and refreshes every text of the engine once.

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include "app_export.h"

class QQmlEngine;
class QTranslator;

class KOLVANE_APP_EXPORT LanguageScope : public QObject {
    Q_OBJECT
public:
    explicit LanguageScope(QObject* parent = nullptr);
    ~LanguageScope() override;

    // The engine whose translated texts follow the language (may be set later).
    void setEngine(QQmlEngine* engine) { m_engine = engine; }

    // Applies `locale` (German or English). Returns true when the texts were refreshed.
    bool apply(const QLocale& locale);
    // The language code applied last, empty before the first apply().
    QString code() const { return m_code; }
    // Whether Qt's own German translations are installed right now.
    bool qtTranslationsLoaded() const { return !m_translators.isEmpty(); }

signals:
    // Every text was asked to refresh in the new language.
    void refreshed();

private:
    void installQtTranslations(const QString& code);

    QString m_code;
    QPointer<QQmlEngine> m_engine;
    QList<QTranslator*> m_translators;
};
