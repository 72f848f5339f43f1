// The rail timetable file, and the departures, runs and routes read from it.
#include <QDateTime>

#include "data/train_timetable.h"
#include "fuzz_common.h"

using namespace std::chrono_literals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::init();
    const auto json = Fuzz::object(data, size);
    if (!json) return 0;
    Fuzz::guarded([&] {
        const TrainTimetable timetable = TrainTimetable::parse(*json);
        const QDateTime start(timetable.firstDay().addDays(1), QTime(7, 0));
        // The keys of a hash come in no fixed order. Sorting before the cut to eight makes a given
        // input pick the same stations each time, so a finding can be reproduced.
        QList<int> stations = timetable.positions().keys();
        std::sort(stations.begin(), stations.end());
        if (stations.size() > 8) stations.resize(8);
        QHash<int, QDateTime> origins;
        for (int id : stations) {
            for (const Departure& departure : timetable.departures(id, start, 6h, 20)) {
                (void)timetable.journey(id, departure.line, departure.planned, departure.towards);
            }
            (void)timetable.groups(id, start);
            // Only the first station, the one with the lowest id, becomes an origin. The route
            // search below gets the whole list as destinations, so the origin is among them.
            if (origins.isEmpty()) origins.insert(id, start);
        }
        // A file without stations leaves the origins empty and skips the search.
        if (!origins.isEmpty()) {
            for (const TrainRoute& route : timetable.route(origins, stations, true)) {
                for (const TrainLeg& leg : route.legs) (void)timetable.toTripLeg(leg);
            }
        }
        (void)timetable.validUntil();
    });
    return 0;
}
