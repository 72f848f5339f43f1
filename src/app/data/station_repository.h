#pragma once
// Everything known about the network without asking a server: stations, line routes and
// styles, the rail timetable and the index of scheduled runs, loaded once from the shipped
// data files and then shared read-only.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "data/train_timetable.h"
#include "data/trip_index.h"
#include "models/line_route.h"
#include "models/station.h"

class KOLVANE_APP_EXPORT StationRepository {
public:
    // The data files inside the application's resources.
    static constexpr const char* kResourceFolder = ":/assets/data";

    // Reads stations.json from `folder` (the resources when empty) and trains.json and
    // trips.json from `railFolder` (`folder` when empty), decoding all three at once on worker
    // threads. Throws ReadError with a localised text when stations.json is missing or
    // malformed; the two optional files only leave the repository without timetable or run
    // index.
    static QCoro::Task<std::shared_ptr<const StationRepository>> load(QString folder = {}, QString railFolder = {});

    // What `load` does on the UI thread once the files are decoded (tests, benchmarks).
    // Throws like `load` for a malformed station file.
    static std::shared_ptr<const StationRepository> assemble(const QJsonObject& stations,
                                                             const std::optional<QJsonObject>& trains,
                                                             std::shared_ptr<TripIndex> tripIndex);
    // A repository of just these stations, without routes, timetable or run index (tests, tools).
    static std::shared_ptr<const StationRepository> fromStations(QList<Station> stations, QString generated = {});

    // nullptr when unknown. The pointers stay valid as long as the repository.
    const Station* byDiva(int diva) const;
    // The station's position; none for an id the list does not know.
    std::optional<LatLon> positionOf(int diva) const;
    const LineRoute* route(const QString& line) const;

    // The stations nearest to a point: those within `maxDistance` metres, at most `limit`;
    // when that gives fewer than three, the nearest min(max(limit, 1), 5) at any distance.
    QList<NearbyStation> nearby(int limit, double lat, double lon, double maxDistance = 1200) const;
    // Stations whose name holds every word of the query, best first.
    QList<Station> search(const QString& query, int limit = 30) const;
    // Line names for a short typed text (four characters at most): exact, then prefix; 12 at most.
    QStringList searchLines(const QString& query) const;
    // "First stop ⇄ last stop" of the line's first direction; empty for an unknown line.
    QString terminals(const QString& line) const;

    // In name order when the rail timetable was merged, else in file order.
    const QList<Station>& stations() const { return m_stations; }
    const QString& generated() const { return m_generated; }
    const TrainTimetable* timetable() const { return m_timetable.get(); }
    const TripIndex* tripIndex() const { return m_tripIndex.get(); }
    const QHash<QString, LineRoute>& routes() const { return m_routes; }
    // The route keys in line order.
    const QStringList& lineNames() const;
    // Stations by id (a repeated id keeps its last station); built at the first call.
    const QHash<int, Station>& stationsById() const;
    // Normalised names, parallel to stations().
    const QStringList& searchNames() const { return searchTables().names; }

private:
    StationRepository(QList<Station> stations, QString generated, QHash<QString, LineRoute> routes,
                      std::shared_ptr<TrainTimetable> timetable, std::shared_ptr<TripIndex> tripIndex);

    struct Base;
    static Base _readStations(const QJsonObject& json);
    // `parsed` (or `parseError`) is the timetable already parsed from `trains` on a worker;
    // without either it is parsed here.
    static void _mergeRail(Base& base, const QJsonObject& trains, std::shared_ptr<TrainTimetable> parsed = {},
                           const QString& parseError = {});
    static std::shared_ptr<const StationRepository> _build(Base base, std::shared_ptr<TripIndex> tripIndex);

    QList<Station> m_stations;
    QString m_generated;
    std::shared_ptr<TrainTimetable> m_timetable;
    std::shared_ptr<TripIndex> m_tripIndex;
    QHash<QString, LineRoute> m_routes;
    QHash<int, qsizetype> m_indexById;  // into m_stations; a repeated id keeps its last station

    // What the searches read, built at the first search, not at load: a start that never
    // searches pays nothing, and loading stays short.
    mutable std::once_flag m_lineNamesOnce;
    mutable QStringList m_lineNames;
    struct SearchTables {  // parallel to m_stations
        QStringList names;    // normalised names
        QList<bool> noMetro;  // served by no metro line
        QList<int> lineScore; // number of lines, up to 3
    };
    const SearchTables& searchTables() const;
    mutable std::once_flag m_searchOnce;
    mutable SearchTables m_search;
    mutable std::once_flag m_byIdOnce;
    mutable QHash<int, Station> m_stationsById;
};
