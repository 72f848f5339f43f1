// The scheduled-run index, and the look-up of a live departure's run in it.
#include <QDateTime>
#include <QJsonArray>

#include "data/trip_index.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::init();
    const auto json = Fuzz::object(data, size);
    if (!json) return 0;
    Fuzz::guarded([&] {
        const TripIndex index = TripIndex::parse(*json);
        // Stations and lines the file itself names, at a few moments of its first days.
        QList<int> stations;
        for (const QJsonValue& pattern : json->value(QStringLiteral("patterns")).toArray()) {
            for (const QJsonValue& stop : pattern.toArray()) stations.append(stop.toInt());
            // Checked after a whole pattern, so the list can grow past seven: patterns of 5 and 9
            // stops give 14 entries. Repeated stations stay in.
            if (stations.size() > 6) break;
        }
        const QDate first = QDate::fromString(json->value(QStringLiteral("validFrom")).toString(), QStringLiteral("yyyyMMdd"));
        // A missing or malformed validFrom falls back to a fixed day, so the look-ups still get a
        // valid date.
        const QDate day = first.isValid() ? first : QDate(2026, 3, 1);
        const QStringList lines = json->value(QStringLiteral("lines")).toObject().keys();
        for (const QString& line : lines.mid(0, 4)) {
            for (int station : stations) {
                // Minutes from midnight: 480 is 08:00 and 490 is 08:10, while 1445 and 2000 run
                // into the next day, to 00:05 and 09:20 when no clock change lies between.
                for (int minute : {0, 480, 490, 1445, 2000}) {
                    Departure departure;
                    departure.line = line;
                    departure.planned = QDateTime(day, QTime(0, 0)).addSecs(qint64(minute) * 60);
                    (void)index.find(line, station, departure);
                    // The second look-up differs from the first in the direction alone.
                    departure.direction = 1;
                    (void)index.find(line, station, departure);
                }
            }
        }
    });
    return 0;
}
