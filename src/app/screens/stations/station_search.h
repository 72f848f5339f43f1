#pragma once
// Station search over a plain list of stations: names containing the typed text, those
// starting with it first, then by name. QML uses it as `StationSearch`.

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"
#include "models/station.h"

class KOLVANE_APP_EXPORT StationSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A QList<Station> wrapped in a QVariant (AppScope.stations).
    Q_PROPERTY(QVariant stations READ stations WRITE setStations NOTIFY stationsChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    // Station gadgets, best first.
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
public:
    static constexpr int kDefaultLimit = 30;

    explicit StationSearch(QObject* parent = nullptr);

    QVariant stations() const { return QVariant::fromValue(m_stations); }
    void setStations(const QVariant& stations);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    int limit() const { return m_limit; }
    void setLimit(int limit);
    QVariantList results() const { return m_results; }

    // Records a picked station in the search history of the running application.
    Q_INVOKABLE static void record(const Station& station);

    // Blank text finds nothing; case, accents and punctuation do not matter.
    static QList<Station> search(const QList<Station>& stations, const QString& query, int limit);

signals:
    void stationsChanged();
    void queryChanged();
    void limitChanged();
    void resultsChanged();

private:
    void update();

    QList<Station> m_stations;
    QString m_query;
    int m_limit = kDefaultLimit;
    QVariantList m_results;
};
