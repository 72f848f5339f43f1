/*
 * Computes the distance in metres between two points given in degrees, once on a sphere and once
 * on an ellipsoid. vincenty iterates to a solution and turns to haversine when an input is not
 * finite, the iteration does not settle, or the result is not finite. haversine is therefore the
 * end of the chain and must not call back. Neither keeps any state.
 */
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
    // The factor is twice the radius of 6371 km. Rounding can lift the root slightly above 1 for
    // opposite points, where asin would give NaN, hence the cap.
    return 12742000.0 * std::asin(std::min(1.0, std::sqrt(a)));
}

double vincenty(double lat1, double lon1, double lat2, double lon2) {
    if (!std::isfinite(lat1) || !std::isfinite(lon1) || !std::isfinite(lat2) || !std::isfinite(lon2))
        return haversine(lat1, lon1, lat2, lon2);
    constexpr double toRad = M_PI / 180.0;
    constexpr double a = 6378137.0;
    constexpr double f = 1 / 298.257223563;
    constexpr double b = a * (1 - f);
    const double L = (lon2 - lon1) * toRad;
    const double U1 = std::atan((1 - f) * std::tan(lat1 * toRad));
    const double U2 = std::atan((1 - f) * std::tan(lat2 * toRad));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);

    double lambda = L;
    // Declared outside the loop because the series after it works with the values of the last
    // pass.
    double sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;
    bool converged = false;
    for (int i = 0; i < 200; ++i) {
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        const double t1 = cosU2 * sinLambda;
        const double t2 = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(t1 * t1 + t2 * t2);
        // Has to come before sinAlpha, which divides by sinSigma.
        if (sinSigma == 0) return 0;  // coincident points
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cos2Alpha = 1 - sinAlpha * sinAlpha;
        // On the equator cos²α is 0 and the term vanishes.
        cos2SigmaM = cos2Alpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cos2Alpha : 0;
        const double C = f / 16 * cos2Alpha * (4 + f * (4 - 3 * cos2Alpha));
        const double previous = lambda;
        lambda = L + (1 - C) * f * sinAlpha *
                         (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
        // The limit is in radians, which is a few micrometres on the ground.
        if (std::abs(lambda - previous) < 1e-12) {
            converged = true;
            break;
        }
    }
    if (!converged || !std::isfinite(lambda)) return haversine(lat1, lon1, lat2, lon2);

    // Corrects the arc for the flattening. Along the equator cos2Alpha is 0, so A is 1, B is 0 and
    // the result is b * sigma: about 111,319 m for one degree of longitude.
    const double uSq = cos2Alpha * (a * a - b * b) / (b * b);
    const double A = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
    const double B = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
    const double deltaSigma =
        B * sinSigma *
        (cos2SigmaM + B / 4 *
                          (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                           B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) * (-3 + 4 * cos2SigmaM * cos2SigmaM)));
    const double s = b * A * (sigma - deltaSigma);
    return std::isfinite(s) ? s : haversine(lat1, lon1, lat2, lon2);
}
