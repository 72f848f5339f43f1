#include "utils/geo.h"

#include <algorithm>
#include <cmath>

double haversine(double lat1, double lon1, double lat2, double lon2) {
    constexpr double toRad = M_PI / 180.0;
    const double p1 = lat1 * toRad;
    const double p2 = lat2 * toRad;
    const double dLat = (lat2 - lat1) * toRad;
    const double dLon = (lon2 - lon1) * toRad;
    const double sLat = std::sin(dLat / 2);
    const double sLon = std::sin(dLon / 2);
    const double a = sLat * sLat + std::cos(p1) * std::cos(p2) * sLon * sLon;
    return 12742000.0 * std::asin(std::min(1.0, std::sqrt(a)));
}
