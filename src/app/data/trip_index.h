#pragma once
// The scheduled runs of the city lines (trips.json): which run is behind a live departure.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "app_export.h"
#include "models/departure.h"

// The identity of one scheduled run on one service day.
struct KOLVANE_APP_EXPORT TripId {
    QString line;
    int direction = 0;
    QDateTime date;       // the service day, local midnight at its start
    int start = 0;        // start minute of the run on that day
    int firstStop = 0;    // station id of the first stop of the run's pattern
    int alignedStart = 0; // start as a run of the direction's reference pattern would have it

    // The aligned start takes no part in identity.
    friend bool operator==(const TripId& a, const TripId& b) {
        return a.line == b.line && a.direction == b.direction && a.date == b.date && a.start == b.start &&
               a.firstStop == b.firstStop;
    }
    size_t hashCode() const;
    // "13A/0/2026-12-15/485@60200123".
    QString toString() const;
};

inline size_t qHash(const TripId& id, size_t seed = 0) { return id.hashCode() ^ seed; }

class KOLVANE_APP_EXPORT TripIndex {
public:
    static constexpr int kCacheLimit = 2000;

    // Builds the index from the decoded file; every key, type, index, offset count, bitmap
    // length and start sum is checked, any violation throws DataError. Safe on a worker.
    static TripIndex parse(const QJsonObject& json);

    // The run of `line` behind a live departure at the station: the one whose time there lies
    // within a minute of the planned time (rounded to the minute); none when the planned time
    // was derived, for rail kinds, when nothing matches and when two runs match equally well.
    // Answers are cached.
    std::optional<TripId> find(const QString& line, int stationId, const Departure& departure) const;

    int cacheSize() const { return int(m_cache.size()); }

private:
    TripIndex() = default;

    struct Group {
        int direction = 0;
        int pattern = 0;
        std::vector<int> offsets;      // one per pattern stop
        std::vector<qint32> starts;    // ascending
        std::vector<quint16> services; // one per run
        int shift = 0;                 // set when the line's stop table is built
    };
    // (group index within the line, stop index) pairs per station id.
    using StopTable = QHash<int, std::vector<std::pair<int, int>>>;
    struct CacheKey {
        QString line;
        int station;
        qint64 planned;
        std::optional<int> direction;
        friend bool operator==(const CacheKey&, const CacheKey&) = default;
        friend size_t qHash(const CacheKey& k, size_t seed = 0) {
            return qHashMulti(seed, k.line, k.station, k.planned, k.direction.value_or(-1), k.direction.has_value());
        }
    };

    std::optional<TripId> _find(const QString& line, int stationId, const Departure& departure) const;
    std::optional<TripId> _search(const QString& line, const std::vector<Group>& groups,
                                  const std::vector<std::pair<int, int>>& visits, QDate day, int minute,
                                  std::optional<int> direction) const;
    const StopTable& _stops(const QString& line) const;
    static int _shiftTo(const Group& group, const Group& reference, const std::vector<std::vector<int>>& patterns);
    bool _runs(int service, qint64 dayIndex) const;

    QDate m_firstDay;
    int m_days = 0;
    int m_serviceStride = 0;
    QByteArray m_serviceBits;  // each service cut to m_serviceStride bytes
    std::vector<std::vector<int>> m_patterns;
    // Mutable: the group shifts are set when the line's stop table is built.
    mutable QHash<QString, std::vector<Group>> m_lines;
    mutable QHash<QString, StopTable> m_stops;
    mutable QHash<CacheKey, std::optional<TripId>> m_cache;
};
