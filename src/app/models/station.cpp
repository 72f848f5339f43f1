#include "models/station.h"

#include <cmath>
#include <limits>

#include "utils/read_error.h"

Station Station::fromCompact(const QJsonArray& compact) {
    if (compact.size() < 5) throw wrongShape();
    // Elements read in place: no value copy of each (the station file holds thousands). A
    // read of the wrong type gives NaN or an empty text, so the type is asked only then.
    const auto at = compact.constBegin();
    const QJsonValueConstRef name = at[1], lineList = at[4];
    const double id = at[0].toDouble(qQNaN());
    const double lat = at[2].toDouble(qQNaN());
    const double lon = at[3].toDouble(qQNaN());
    if (!(id == std::floor(id) && id >= std::numeric_limits<int>::min() && id <= std::numeric_limits<int>::max()) ||
        std::isnan(lat) || std::isnan(lon) || !lineList.isArray())
        throw wrongShape();
    Station s;
    s.diva = int(id);
    s.name = name.toString();
    if (s.name.isEmpty() && !name.isString()) throw wrongShape();
    s.lat = lat;
    s.lon = lon;
    const QJsonArray lines = lineList.toArray();
    s.lines.reserve(lines.size());
    for (const QJsonValueConstRef line : lines) {
        QString text = line.toString();
        if (text.isEmpty() && !line.isString()) throw wrongShape();
        s.lines.append(std::move(text));
    }
    return s;
}

int NearbyStation::walkMinutes() const {
    const double minutes = std::ceil(distance * 1.3 / 80);
    if (std::isnan(minutes) || minutes >= 999) return 999;
    if (minutes <= 1) return 1;
    return int(minutes);
}
