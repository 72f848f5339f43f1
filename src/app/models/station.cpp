#include "models/station.h"

#include <cmath>

#include "api/api_exception.h"
#include "utils/json_read.h"

Station Station::fromCompact(const QJsonArray& compact) {
    if (compact.size() < 5) throw unexpectedResponse();
    // Elements read in place: no value copy of each (the station file holds thousands).
    const auto at = compact.constBegin();
    const QJsonValueConstRef name = at[1], lat = at[2], lon = at[3], lineList = at[4];
    const auto id = JsonRead::integer(at[0]);
    if (!id || !name.isString() || !lat.isDouble() || !lon.isDouble() || !lineList.isArray())
        throw unexpectedResponse();
    Station s;
    s.diva = *id;
    s.name = name.toString();
    s.lat = lat.toDouble();
    s.lon = lon.toDouble();
    const QJsonArray lines = lineList.toArray();
    s.lines.reserve(lines.size());
    for (const QJsonValueConstRef line : lines) {
        if (!line.isString()) throw unexpectedResponse();
        s.lines.append(line.toString());
    }
    return s;
}

int NearbyStation::walkMinutes() const {
    const double minutes = std::ceil(distance * 1.3 / 80);
    if (std::isnan(minutes) || minutes >= 999) return 999;
    if (minutes <= 1) return 1;
    return int(minutes);
}
