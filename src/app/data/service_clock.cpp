#include "data/service_clock.h"

namespace {

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kDayMs = 86'400'000;
constexpr qint64 kUnixEpochJulianDay = 2440588;

int offsetAt(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc(); }

}  // namespace

const ServiceClock::Day& ServiceClock::_day(QDate date) {
    for (const Day& d : m_days)
        if (d.date == date) return d;
    Day& d = m_days[size_t(m_next)];
    m_next = (m_next + 1) % int(m_days.size());
    d.date = date;
    d.wallMidnight = (date.toJulianDay() - kUnixEpochJulianDay) * kDayMs;
    d.offsetStart = midnight(date).offsetFromUtc();
    d.offsetEnd = midnight(date.addDays(1)).offsetFromUtc();
    return d;
}

qint64 ServiceClock::at(QDate day, int minute) {
    // Floor division: negative minutes lie on earlier days.
    int days = minute / 1440;
    int rest = minute % 1440;
    if (rest < 0) {
        rest += 1440;
        days -= 1;
    }
    const Day& d = _day(days == 0 ? day : day.addDays(days));
    const qint64 wall = d.wallMidnight + rest * kMinuteMs;
    if (d.offsetStart == d.offsetEnd) return wall - d.offsetStart * 1000LL;
    // A clock-change day: the offset in force before the change, unless that reading lies
    // after it.
    const qint64 before = wall - d.offsetStart * 1000LL;
    if (offsetAt(before) == d.offsetStart) return before;
    const qint64 after = wall - d.offsetEnd * 1000LL;
    if (offsetAt(after) == d.offsetEnd) return after;
    return before;  // skipped by the spring change
}
