#include "models/station.h"

#include <cmath>

#include "api/api_exception.h"
#include "utils/json_read.h"

Station Station::fromCompact(const QJsonArray& compact) {
    if (compact.size() < 5) throw unexpectedResponse();
    const auto id = JsonRead::integer(compact[0]);
    if (!id || !compact[1].isString() || !compact[2].isDouble() || !compact[3].isDouble() || !compact[4].isArray())
        throw unexpectedResponse();
    Station s;
    s.diva = *id;
    s.name = compact[1].toString();
    s.lat = compact[2].toDouble();
    s.lon = compact[3].toDouble();
    const QJsonArray lines = compact[4].toArray();
    s.lines.reserve(lines.size());
    for (const QJsonValue& line : lines) {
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
