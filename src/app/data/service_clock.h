#pragma once
// Moments of the data files' minute values. A minute m of service day D is the wall-clock
// time (m mod 1440) on day D + (m div 1440), as in GTFS; on the two clock-change days of a
// year that differs from "m minutes after midnight". A wall-clock time that the spring change
// skips counts as the moment the clocks read that time after the change (one hour later); a
// time the autumn change repeats is its first occurrence.

#include <QDate>
#include <QDateTime>
#include <array>

#include "app_export.h"

class KOLVANE_APP_EXPORT ServiceClock {
public:
    // Milliseconds since the epoch of minute `minute` of service day `day`.
    qint64 at(QDate day, int minute);
    QDateTime dateTimeAt(QDate day, int minute) { return QDateTime::fromMSecsSinceEpoch(at(day, minute)); }

    // Local midnight at the start of `day`.
    static QDateTime midnight(QDate day) { return QDateTime(day, QTime(0, 0)); }

private:
    struct Day {
        QDate date;
        qint64 wallMidnight = 0;  // midnight of the date read as UTC
        int offsetStart = 0;      // seconds east of UTC at local midnight
        int offsetEnd = 0;        // ... and at the next local midnight
    };
    const Day& _day(QDate date);

    // The last few days asked for; the searches touch at most four.
    std::array<Day, 6> m_days{};
    int m_next = 0;
};
