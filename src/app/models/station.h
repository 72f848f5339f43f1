#pragma once
// A station of the network and a station seen from a point.

#include <QObject>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"
#include "utils/geo.h"

struct KOLVANE_APP_EXPORT Station {
    Q_GADGET
    QML_VALUE_TYPE(station)
    Q_PROPERTY(int diva MEMBER diva CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(double lat MEMBER lat CONSTANT)
    Q_PROPERTY(double lon MEMBER lon CONSTANT)
    Q_PROPERTY(QStringList lines MEMBER lines CONSTANT)
public:
    int diva = 0;  // the operator's station id
    QString name;
    double lat = 0;
    double lon = 0;
    QStringList lines;  // names of the lines serving it

    // From [id, name, lat, lon, [line names]]; an element of another type (or a missing one)
    // throws wrongShape().
    static Station fromCompact(const QJsonArray& compact);

    LatLon position() const { return {lat, lon}; }
    // Great-circle metres to the point.
    Q_INVOKABLE double distanceTo(double toLat, double toLon) const { return haversine(lat, lon, toLat, toLon); }

    // Stations are the same station when their ids match, whatever else differs.
    friend bool operator==(const Station& a, const Station& b) { return a.diva == b.diva; }
};

inline size_t qHash(const Station& s, size_t seed = 0) { return qHash(s.diva, seed); }

struct KOLVANE_APP_EXPORT NearbyStation {
    Q_GADGET
    QML_VALUE_TYPE(nearbyStation)
    Q_PROPERTY(Station station MEMBER station CONSTANT)
    Q_PROPERTY(double distance MEMBER distance CONSTANT)
    Q_PROPERTY(int walkMinutes READ walkMinutes CONSTANT)
public:
    Station station;
    double distance = 0;  // metres from the point the caller measured from

    // Walking estimate: ceil(distance * 1.3 / 80), within 1..999.
    int walkMinutes() const;
};
