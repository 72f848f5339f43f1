#pragma once
// Where shared components ask for other screens. The components only know this object;
// the application frame connects its signals to the screens that exist. Requests are
// validated here, so a screen never receives one it cannot open.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app_export.h"
#include "models/journey.h"
#include "models/station.h"

class QQmlEngine;
class QJSEngine;

class KOLVANE_APP_EXPORT Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // How many requests went out; a frame that wires late can tell whether it missed one.
    Q_PROPERTY(int requests READ requests NOTIFY requested)
    // destinationDiva, then and fallback of the ride request being emitted (those given).
    Q_PROPERTY(QVariantMap journeyExtras READ journeyExtras NOTIFY requested)
public:
    // No default constructor: Qt 6.4 would use it for QML instead of create().
    explicit Navigator(QObject* parent);
    static Navigator* instance();
    static Navigator* create(QQmlEngine*, QJSEngine*);

    int requests() const { return m_requests; }
    QVariantMap journeyExtras() const { return m_journeyExtras; }

    // The station screen of `station`. A station without id is ignored.
    Q_INVOKABLE void openStation(const Station& station);
    // The line screen of `line`, on the direction of `towards` (empty: the first), with the
    // station `highlightDiva` marked (none: none). An empty line name is ignored.
    void openLine(const QString& line, const QString& towards = {}, std::optional<int> highlightDiva = {});
    // QML: `highlightDiva` a number, or undefined / null for none.
    Q_INVOKABLE void openLine(const QString& line, const QString& towards, const QVariant& highlightDiva);
    // The ride screen of one departure; `real` invalid when there is no live estimate.
    Q_INVOKABLE void openJourney(int diva, const QString& line, const QDateTime& planned,
                                 const QString& towards, const QDateTime& real);
    // The same with the exit station, what follows the ride (for the followed-ride display)
    // and the run to show when no other is found.
    void openJourney(int diva, const QString& line, const QDateTime& planned, const QString& towards,
                     const QDateTime& real, std::optional<int> destinationDiva, const std::optional<QString>& then = {},
                     const std::optional<Journey>& fallback = {});

signals:
    // Before every request goes out: sheets and popups close, since they sit above pages.
    void opening();
    void stationRequested(const Station& station);
    // highlightDiva is 0 for none (station ids are positive).
    void lineRequested(const QString& line, const QString& towards, int highlightDiva);
    // journeyExtras() holds the request's further inputs while this is emitted.
    void journeyRequested(int diva, const QString& line, const QDateTime& planned, const QString& towards,
                          const QDateTime& real);
    void requested();

private:
    int m_requests = 0;
    QVariantMap m_journeyExtras;
};
