#pragma once
// Planned journeys (trips of legs of stops) and the places at their ends.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

#include "app_export.h"
#include "models/journey.h"
#include "models/line.h"
#include "utils/geo.h"

struct KOLVANE_APP_EXPORT TripStop {
    Q_GADGET
    QML_VALUE_TYPE(tripStop)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QVariant diva READ divaValue CONSTANT)
    Q_PROPERTY(QString platform MEMBER platform CONSTANT)
    Q_PROPERTY(QDateTime planned MEMBER planned CONSTANT)
    Q_PROPERTY(QDateTime real MEMBER real CONSTANT)
    Q_PROPERTY(QVariant position READ positionValue CONSTANT)
    Q_PROPERTY(int delayMinutes READ delayMinutes CONSTANT)
public:
    QString name;
    std::optional<int> diva;  // none when not a station of the operator's network
    QString platform;         // empty when unknown
    QDateTime planned;        // invalid when unknown
    QDateTime real;           // invalid when unknown
    std::optional<LatLon> position;

    // `real`, else `planned`.
    QDateTime time() const { return real.isValid() ? real : planned; }
    // (real - planned) in whole minutes toward zero; 0 unless both are known.
    int delayMinutes() const;

    QVariant divaValue() const { return diva ? QVariant(*diva) : QVariant(); }
    QVariant positionValue() const { return position ? QVariant::fromValue(*position) : QVariant(); }

    friend bool operator==(const TripStop&, const TripStop&) = default;
};

struct KOLVANE_APP_EXPORT TripLeg {
    Q_GADGET
    QML_VALUE_TYPE(tripLeg)
    Q_PROPERTY(LineKinds::LineKind kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString line MEMBER line CONSTANT)
    Q_PROPERTY(QString towards MEMBER towards CONSTANT)
    Q_PROPERTY(TripStop origin MEMBER origin CONSTANT)
    Q_PROPERTY(TripStop destination MEMBER destination CONSTANT)
    Q_PROPERTY(QList<TripStop> stops MEMBER stops CONSTANT)
    Q_PROPERTY(int minutes MEMBER minutes CONSTANT)
    Q_PROPERTY(QStringList notes MEMBER notes CONSTANT)
    Q_PROPERTY(QString tripName MEMBER tripName CONSTANT)
public:
    LineKind kind = LineKind::walk;
    QString line;      // empty for walk legs
    QString towards;   // may be empty
    TripStop origin;
    TripStop destination;
    QList<TripStop> stops;  // boarding to alighting, both included
    QList<LatLon> path;     // drawn path; may be empty
    int minutes = 0;        // duration as given by the builder (walking time for walks)
    QStringList notes;      // non-empty, unique, in order of first appearance
    QString tripName;       // rail trip name (timetable legs), else empty

    // Stops without a position of their own take their station's; a stop's own one wins.
    TripLeg withStationPositions(const StationPosition& positionOf) const;
    // `stops` without the first and the last.
    QList<TripStop> intermediate() const;
    // The leg as a vehicle run from its first to its last stop with a planned time, the
    // stops between kept with theirs or without one; none for a walk or when fewer than two
    // stops have a planned time.
    std::optional<Journey> asJourney() const;

    friend bool operator==(const TripLeg&, const TripLeg&) = default;
};

struct KOLVANE_APP_EXPORT Trip {
    Q_GADGET
    QML_VALUE_TYPE(trip)
    Q_PROPERTY(QList<TripLeg> legs MEMBER legs CONSTANT)
    Q_PROPERTY(int interchanges MEMBER interchanges CONSTANT)
    Q_PROPERTY(QDateTime departure READ departure CONSTANT)
    Q_PROPERTY(QDateTime arrival READ arrival CONSTANT)
    Q_PROPERTY(QDateTime leaveAt READ leaveAt CONSTANT)
    Q_PROPERTY(int walkMinutes READ walkMinutes CONSTANT)
    Q_PROPERTY(QString planKey READ planKey CONSTANT)
public:
    QList<TripLeg> legs;  // travel order; at least one in a trip that exists
    int interchanges = 0;

    // Every leg's stops positioned as TripLeg::withStationPositions does it.
    Trip withStationPositions(const StationPosition& positionOf) const;
    // The first leg's origin time (real, else planned). Invalid for a trip without legs or
    // without that time (builders drop such trips).
    QDateTime departure() const;
    // The last leg's destination time (real, else planned); invalid likewise.
    QDateTime arrival() const;
    // arrival - departure; zero when either is unknown.
    std::chrono::milliseconds duration() const;
    // Sum of the minutes of all walk legs.
    int walkMinutes() const;
    // The first leg that is not a walk.
    std::optional<TripLeg> firstTransit() const;
    // When to leave: the first vehicle's departure minus the walks before it, else departure().
    QDateTime leaveAt() const;
    // "line@plannedEpochMs>destination" per vehicle leg, joined with "|"; "null" for an
    // unknown planned time; empty without vehicles.
    QString planKey() const;

    // A refresh that brought the same trip compares equal, so lists holding it signal nothing.
    friend bool operator==(const Trip&, const Trip&) = default;
};

namespace PlaceTypes {
Q_NAMESPACE_EXPORT(KOLVANE_APP_EXPORT)
QML_NAMED_ELEMENT(PlaceType)
// The index is stored in the Place JSON.
enum class PlaceType : int { currentLocation, stop, address, poi, coord };
Q_ENUM_NS(PlaceType)
}  // namespace PlaceTypes

using PlaceType = PlaceTypes::PlaceType;

// An end point of a planner query.
class KOLVANE_APP_EXPORT Place {
    Q_GADGET
    QML_VALUE_TYPE(place)
    Q_PROPERTY(PlaceTypes::PlaceType type READ type CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitleText CONSTANT)
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(bool hasPosition READ hasPosition CONSTANT)
    Q_PROPERTY(double lat READ latValue CONSTANT)
    Q_PROPERTY(double lon READ lonValue CONSTANT)
    Q_PROPERTY(QVariant diva READ divaValue CONSTANT)
public:
    Place() = default;
    Place(PlaceType type, QString name, std::optional<QString> subtitle = std::nullopt,
          std::optional<QString> id = std::nullopt, std::optional<double> lat = std::nullopt,
          std::optional<double> lon = std::nullopt)
        : m_type(type), m_name(std::move(name)), m_subtitle(std::move(subtitle)), m_id(std::move(id)),
          m_lat(lat), m_lon(lon) {}

    // A stop place for a station of the network.
    static Place station(int diva, const QString& name, double lat, double lon);

    PlaceType type() const { return m_type; }
    // "My location" / "Mein Standort" for the current location, else the stored name.
    QString name() const;
    const QString& storedName() const { return m_name; }
    const std::optional<QString>& subtitle() const { return m_subtitle; }
    // Stops: the station id as decimal text; addresses and POIs: the planner's id.
    const std::optional<QString>& id() const { return m_id; }
    std::optional<double> lat() const { return m_lat; }
    std::optional<double> lon() const { return m_lon; }
    // The station id of a stop place whose id is a decimal integer.
    std::optional<int> diva() const;

    // Keys "t", "n" and, when present, "s", "id", "la", "lo". QJsonObject sorts its keys;
    // toJsonBytes keeps this order and is what stores write.
    QJsonObject toJson() const;
    QByteArray toJsonBytes() const;
    static QByteArray listToJson(const QList<Place>& places);
    // Strict reader: "t" a whole number 0-4, "n" a text, "s"/"id" texts, "la"/"lo" numbers
    // (each of the last four may be missing or null). Anything else throws wrongShape().
    static Place fromJson(const QJsonObject& json);
    static Place fromJson(const QJsonValue& json);

    // "Street 12" (with `withPlace`: "Street 12, Locality") from a planner "streetID:" id.
    static std::optional<QString> addressFromEfaId(const std::optional<QString>& id, bool withPlace = false);

    // Same type, same id (two missing ids are equal) and same shown name.
    friend bool operator==(const Place& a, const Place& b) {
        return a.m_type == b.m_type && a.m_id == b.m_id && a.name() == b.name();
    }

    QString subtitleText() const { return m_subtitle.value_or(QString()); }
    QString idText() const { return m_id.value_or(QString()); }
    bool hasPosition() const { return m_lat && m_lon; }
    double latValue() const { return m_lat.value_or(0); }
    double lonValue() const { return m_lon.value_or(0); }
    QVariant divaValue() const;

private:
    PlaceType m_type = PlaceType::coord;
    QString m_name;
    std::optional<QString> m_subtitle;
    std::optional<QString> m_id;
    std::optional<double> m_lat;
    std::optional<double> m_lon;
};

KOLVANE_APP_EXPORT size_t qHash(const Place& place, size_t seed = 0);
