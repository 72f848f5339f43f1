#pragma once
// Positions and great-circle distances.

#include <QObject>
#include <QMetaType>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

// A position in degrees.
struct KOLVANE_APP_EXPORT LatLon {
    Q_GADGET
    QML_VALUE_TYPE(latLon)
    Q_PROPERTY(double lat MEMBER lat CONSTANT)
    Q_PROPERTY(double lon MEMBER lon CONSTANT)
public:
    double lat = 0;
    double lon = 0;

    friend bool operator==(const LatLon&, const LatLon&) = default;
};

// Great-circle distance in metres between two points given in degrees (earth radius 6371 km).
KOLVANE_APP_EXPORT double haversine(double lat1, double lon1, double lat2, double lon2);
inline double haversine(const LatLon& a, const LatLon& b) { return haversine(a.lat, a.lon, b.lat, b.lon); }

// Geodesic distance in metres on the WGS-84 ellipsoid (Vincenty's inverse formula).
// Coincident points give 0; where the iteration does not settle (nearly antipodal
// points) the great-circle distance stands in.
KOLVANE_APP_EXPORT double vincenty(double lat1, double lon1, double lat2, double lon2);
inline double vincenty(const LatLon& a, const LatLon& b) { return vincenty(a.lat, a.lon, b.lat, b.lon); }
