#pragma once
// Station search over the running application's stations: the repository's search for the
// typed text. QML uses it as `StationSearch`.

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"
#include "models/station.h"

class KOLVANE_APP_EXPORT StationSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    // Station gadgets, best first.
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
public:
    static constexpr int kDefaultLimit = 30;

    explicit StationSearch(QObject* parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    int limit() const { return m_limit; }
    void setLimit(int limit);
    QVariantList results() const { return m_results; }

    // Records a picked station in the search history of the running application.
    Q_INVOKABLE static void record(const Station& station);

signals:
    void queryChanged();
    void limitChanged();
    void resultsChanged();

private:
    void update();

    QString m_query;
    int m_limit = kDefaultLimit;
    QVariantList m_results;
};
