#pragma once
// The favourites editor (FavoritesEditScreen.qml): reorder and remove favourite stations
// (pinned lines are edited by their strip). Also the one way the favourites area removes
// a favourite station.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <utility>

#include "app_export.h"
#include "widgets/keyed_rows.h"
#include "models/station.h"

class FavoritesStore;
class StationRepository;

// Removes `station` from the favourites and offers "Undo", which puts it back at its old
// index (clamped; nothing when it is a favourite again by then). Not a favourite: nothing.
KOLVANE_APP_EXPORT void removeFavoriteStation(FavoritesStore* store, const Station& station);

class KOLVANE_APP_EXPORT FavoritesEditor {
public:
    FavoritesEditor() = delete;
    // Stored indices for moving shown row `from` so that it ends at shown row `to`. The
    // shown rows leave out ids the repository does not know, so the indices differ; the
    // moved row lands next to the shown row it was dropped on. {-1, -1}: nothing to do.
    static std::pair<int, int> storedMove(const QList<int>& stored, const QList<int>& shown, int from, int to);
};

class KOLVANE_APP_EXPORT FavoritesEditorModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QObject* favorites READ favoritesObject NOTIFY servicesChanged)
    // One map per shown station: station, diva, name, lines, removeTooltip.
    // Keyed by station: a move keeps the rows' delegates.
    Q_PROPERTY(KeyedRows* stations READ stationList CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // Empty when absent.
    Q_PROPERTY(QString linesHint READ linesHint NOTIFY changed)
    Q_PROPERTY(QString stationsHint READ stationsHint NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit FavoritesEditorModel(QObject* parent = nullptr);

    void setServices(FavoritesStore* store, std::shared_ptr<const StationRepository> repository);
    void classBegin() override {}
    void componentComplete() override;

    QObject* favoritesObject() const;
    QList<Station> stations() const;
    QVariantList stationRows() const;
    KeyedRows* stationList() const { return m_rows; }
    int count() const { return int(stations().size()); }
    QString linesHint() const;
    QString stationsHint() const;
    static QVariantMap texts();

    // A dropped row: from its shown index to its final shown index.
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE void remove(int diva);
    Q_INVOKABLE void add(int diva);

signals:
    void changed();
    void servicesChanged();

private:
    QPointer<FavoritesStore> m_store;
    std::shared_ptr<const StationRepository> m_repository;
    KeyedRows* m_rows = nullptr;
};
