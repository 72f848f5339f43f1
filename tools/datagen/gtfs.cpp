/*
 * Loads a folder of GTFS text files into a Feed, writes a Feed back in that form, and expands
 * service calendars into day bitmaps. Reading opens the tables first and then converts their rows,
 * with trips ahead of stop times because the latter attach through an index of trip ids. Times are
 * whole minutes counted from the start of the service day and may pass 24 hours. Writing renumbers
 * stops and drops unused columns, so the output matches the Feed and not the source files byte for
 * byte.
 */
#include "gtfs.h"

#include "csv_table.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <map>

namespace Gtfs {

// Seconds are checked but then dropped, so "25:10:30" gives 1510. Hours above 23 are needed for
// trips that run past midnight. Empty text splits into a single part and gives nothing, which read
// uses to recognise a missing time.
std::optional<int> parseTime(const QString& text) {
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() != 3) return std::nullopt;
    bool okH = false;
    bool okM = false;
    bool okS = false;
    const int h = parts[0].toInt(&okH);
    const int m = parts[1].toInt(&okM);
    const int s = parts[2].toInt(&okS);
    if (!okH || !okM || !okS || h < 0 || h > 96 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
    return h * 60 + m;
}

// Counterpart of parseTime for minutes of zero or more: 1510 becomes "25:10:00", with the hour not
// wrapped at 24.
QString formatTime(int minutes) {
    return QStringLiteral("%1:%2:00")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QDate parseDate(const QString& text) {
    // Text that does not fit gives an invalid date, so callers test isValid.
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd"));
}

namespace {

std::optional<CsvTable> table(const QString& folder, const QString& name, const QStringList& required,
                              bool optional, QString* error) {
    const QString path = QDir(folder).filePath(name);
    // A missing optional file becomes a table without rows, which the loops in read pass over; an
    // empty result thus always means failure. An optional file that does exist must still have its
    // required columns.
    if (optional && !QFile::exists(path)) return CsvTable{};
    auto t = CsvTable::read(path, u',', error);
    if (!t) return std::nullopt;
    for (const QString& c : required) {
        if (t->column(c) < 0) {
            if (error) *error = QStringLiteral("%1: column %2 is missing").arg(path, c);
            return std::nullopt;
        }
    }
    return t;
}

// Column look-up by name for one table.
struct Columns {
    // Held by reference, so the table must outlive this object.
    const CsvTable& t;
    QString operator()(const QStringList& row, const char* name) const {
        // An absent column has index -1, which field turns into empty text; optional GTFS columns
        // therefore need no check by the caller.
        return t.field(row, t.column(QString::fromLatin1(name)));
    }
};

}  // namespace

std::optional<Feed> Feed::read(const QString& folder, QString* error) {
    Feed feed;
    // All six tables are loaded before any row is converted, so a missing file or column ends the
    // read early.
    const auto stops = table(folder, QStringLiteral("stops.txt"), {QStringLiteral("stop_id")}, false, error);
    if (!stops) return std::nullopt;
    const auto routes = table(folder, QStringLiteral("routes.txt"), {QStringLiteral("route_id")}, false, error);
    if (!routes) return std::nullopt;
    const auto trips = table(folder, QStringLiteral("trips.txt"),
                             {QStringLiteral("trip_id"), QStringLiteral("route_id"), QStringLiteral("service_id")},
                             false, error);
    if (!trips) return std::nullopt;
    const auto times = table(folder, QStringLiteral("stop_times.txt"),
                             {QStringLiteral("trip_id"), QStringLiteral("stop_id"), QStringLiteral("stop_sequence")},
                             false, error);
    if (!times) return std::nullopt;
    const auto calendar = table(folder, QStringLiteral("calendar.txt"), {QStringLiteral("service_id")}, true, error);
    if (!calendar) return std::nullopt;
    const auto dates =
        table(folder, QStringLiteral("calendar_dates.txt"), {QStringLiteral("service_id")}, true, error);
    if (!dates) return std::nullopt;

    const Columns s{*stops};
    for (const QStringList& row : stops->rows) {
        Stop stop;
        stop.id = s(row, "stop_id");
        stop.name = s(row, "stop_name");
        bool okLat = false;
        bool okLon = false;
        stop.lat = s(row, "stop_lat").toDouble(&okLat);
        stop.lon = s(row, "stop_lon").toDouble(&okLon);
        // A failed conversion yields 0, so this flag is what tells a missing position from a real
        // coordinate of 0.
        stop.hasPosition = okLat && okLon;
        stop.parent = s(row, "parent_station");
        stop.platform = s(row, "platform_code");
        if (!stop.id.isEmpty()) feed.stops.append(stop);
    }
    const Columns r{*routes};
    for (const QStringList& row : routes->rows) {
        Route route;
        route.id = r(row, "route_id");
        route.shortName = r(row, "route_short_name");
        if (route.shortName.isEmpty()) route.shortName = r(row, "route_long_name");
        bool ok = false;
        route.type = r(row, "route_type").toInt(&ok);
        // toInt gives 0 on failure, and 0 is a valid GTFS route type (tram); -1 keeps an
        // unreadable type apart from it.
        if (!ok) route.type = -1;
        route.color = r(row, "route_color").toUpper();
        route.textColor = r(row, "route_text_color").toUpper();
        if (!route.id.isEmpty()) feed.routes.append(route);
    }
    QHash<QString, qsizetype> tripIndex;
    const Columns t{*trips};
    for (const QStringList& row : trips->rows) {
        Trip trip;
        trip.id = t(row, "trip_id");
        trip.routeId = t(row, "route_id");
        trip.serviceId = t(row, "service_id");
        trip.headsign = t(row, "trip_headsign");
        trip.shortName = t(row, "trip_short_name");
        trip.direction = t(row, "direction_id") == QStringLiteral("1") ? 1 : 0;
        // The first row of a repeated trip id wins; later ones are ignored.
        if (trip.id.isEmpty() || tripIndex.contains(trip.id)) continue;
        // The size before the append is the position the trip is about to take, so these two lines
        // must stay in this order.
        tripIndex.insert(trip.id, feed.trips.size());
        feed.trips.append(trip);
    }
    // stop_times: grouped per trip, ordered by stop_sequence.
    QHash<qsizetype, std::map<int, StopTime>> byTrip;
    const Columns st{*times};
    for (const QStringList& row : times->rows) {
        const auto trip = tripIndex.constFind(st(row, "trip_id"));
        // Also drops times whose trip was left out above.
        if (trip == tripIndex.constEnd()) continue;
        bool ok = false;
        const int seq = st(row, "stop_sequence").toInt(&ok);
        auto arrival = parseTime(st(row, "arrival_time"));
        auto departure = parseTime(st(row, "departure_time"));
        // A single given time serves for both. If both are missing, arrival stays empty and the
        // row is dropped below.
        if (!arrival) arrival = departure;
        if (!departure) departure = arrival;
        // Untimed stops are dropped; the app needs a time at every stop.
        if (!ok || !arrival) continue;
        // The inner map sorts by sequence number, so rows may come in any order and numbers may
        // have gaps; a repeated number replaces the earlier stop. Departure is never before
        // arrival: 10:05 with a departure of 10:03 is stored as 605 and 605.
        byTrip[trip.value()][seq] = StopTime{st(row, "stop_id"), *arrival, std::max(*arrival, *departure)};
    }
    for (auto it = byTrip.begin(); it != byTrip.end(); ++it) {
        // The hash has no fixed order, but each entry fills only its own trip, so the result does
        // not depend on it. Trips without a timed stop remain in the feed with an empty stop list.
        for (const auto& [seq, time] : it.value()) feed.trips[it.key()].stops.append(time);
    }

    const Columns c{*calendar};
    for (const QStringList& row : calendar->rows) {
        Calendar cal;
        cal.serviceId = c(row, "service_id");
        // Monday comes first so that index d agrees with dayOfWeek() - 1 in serviceBitmaps.
        static const char* names[7] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
        for (int d = 0; d < 7; ++d) cal.weekdays[d] = c(row, names[d]) == QStringLiteral("1");
        cal.start = parseDate(c(row, "start_date"));
        cal.end = parseDate(c(row, "end_date"));
        if (!cal.serviceId.isEmpty() && cal.start.isValid() && cal.end.isValid()) feed.calendars.append(cal);
    }
    const Columns cd{*dates};
    for (const QStringList& row : dates->rows) {
        CalendarDate date{cd(row, "service_id"), parseDate(cd(row, "date")), cd(row, "exception_type").toInt()};
        // In GTFS, 1 adds the service on that date and 2 removes it. Unreadable text converts to 0
        // and is dropped here.
        if (!date.serviceId.isEmpty() && date.date.isValid() && (date.exception == 1 || date.exception == 2))
            feed.calendarDates.append(date);
    }
    return feed;
}

bool Feed::write(const QString& folder, QString* error) const {
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    // Six decimals of a degree keep positions to about 0.1 m.
    auto num = [](double v) { return QString::number(v, 'f', 6); };
    // References into a std::map survive later inserts. The code relies on this: t is still being
    // filled after st has been added.
    std::map<QString, CsvTable> files;
    CsvTable& s = files[QStringLiteral("stops.txt")];
    s.header = {QStringLiteral("stop_id"), QStringLiteral("stop_name"), QStringLiteral("stop_lat"),
                QStringLiteral("stop_lon"), QStringLiteral("parent_station"), QStringLiteral("platform_code")};
    for (const Stop& x : stops)
        s.rows.append({x.id, x.name, x.hasPosition ? num(x.lat) : QString(), x.hasPosition ? num(x.lon) : QString(),
                       x.parent, x.platform});
    CsvTable& r = files[QStringLiteral("routes.txt")];
    r.header = {QStringLiteral("route_id"), QStringLiteral("route_short_name"), QStringLiteral("route_type"),
                QStringLiteral("route_color"), QStringLiteral("route_text_color")};
    for (const Route& x : routes) r.rows.append({x.id, x.shortName, QString::number(x.type), x.color, x.textColor});
    CsvTable& t = files[QStringLiteral("trips.txt")];
    t.header = {QStringLiteral("route_id"),      QStringLiteral("service_id"),      QStringLiteral("trip_id"),
                QStringLiteral("trip_headsign"), QStringLiteral("trip_short_name"), QStringLiteral("direction_id")};
    CsvTable& st = files[QStringLiteral("stop_times.txt")];
    st.header = {QStringLiteral("trip_id"), QStringLiteral("arrival_time"), QStringLiteral("departure_time"),
                 QStringLiteral("stop_id"), QStringLiteral("stop_sequence")};
    // Stops are numbered from 1 by their position, so source numbers 10, 20, 35 come out as 1, 2,
    // 3. The order is kept, the original numbers are not.
    for (const Trip& x : trips) {
        t.rows.append({x.routeId, x.serviceId, x.id, x.headsign, x.shortName, QString::number(x.direction)});
        for (qsizetype i = 0; i < x.stops.size(); ++i)
            st.rows.append({x.id, formatTime(x.stops[i].arrival), formatTime(x.stops[i].departure), x.stops[i].stopId,
                            QString::number(i + 1)});
    }
    CsvTable& c = files[QStringLiteral("calendar.txt")];
    c.header = {QStringLiteral("service_id"), QStringLiteral("monday"),   QStringLiteral("tuesday"),
                QStringLiteral("wednesday"),  QStringLiteral("thursday"), QStringLiteral("friday"),
                QStringLiteral("saturday"),   QStringLiteral("sunday"),   QStringLiteral("start_date"),
                QStringLiteral("end_date")};
    for (const Calendar& x : calendars) {
        QStringList row{x.serviceId};
        for (bool d : x.weekdays) row.append(d ? QStringLiteral("1") : QStringLiteral("0"));
        row << x.start.toString(QStringLiteral("yyyyMMdd")) << x.end.toString(QStringLiteral("yyyyMMdd"));
        c.rows.append(row);
    }
    CsvTable& cd = files[QStringLiteral("calendar_dates.txt")];
    cd.header = {QStringLiteral("service_id"), QStringLiteral("date"), QStringLiteral("exception_type")};
    for (const CalendarDate& x : calendarDates)
        cd.rows.append({x.serviceId, x.date.toString(QStringLiteral("yyyyMMdd")), QString::number(x.exception)});

    // The tables are complete in memory before the first file is opened. Files are written in name
    // order and directly in place, so a failure leaves the earlier ones behind. Tables without
    // rows still get a file with their header.
    for (const auto& [name, content] : files) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content.toGtfsText()) < 0) {
            if (error) *error = QStringLiteral("cannot write %1").arg(file.fileName());
            return false;
        }
    }
    return true;
}

// Gives each service one bit per day of the window: day d, counted from first, is bit d % 8 of
// byte d / 8. Day 10 is therefore bit 2 of byte 1.
QHash<QString, QByteArray> Feed::serviceBitmaps(const QDate& first, int days) const {
    QHash<QString, QByteArray> out;
    // Rounds up to whole bytes: 365 days need 46.
    const qsizetype bytes = (days + 7) / 8;
    auto bitmap = [&](const QString& id) -> QByteArray& {
        auto it = out.find(id);
        // A service named only in calendarDates also gets a map here, starting with all days off.
        // The returned reference is good only until the next insert, so each one is used up before
        // bitmap is called again.
        if (it == out.end()) it = out.insert(id, QByteArray(bytes, '\0'));
        return it.value();
    };
    auto set = [&](QByteArray& map, qint64 d, bool on) {
        // Exceptions may lie before or after the window and are ignored, which also keeps the byte
        // index in range.
        if (d < 0 || d >= days) return;
        const char bit = char(1 << (d % 8));
        if (on) map[d / 8] = char(map[d / 8] | bit);
        else map[d / 8] = char(map[d / 8] & ~bit);
    };
    for (const Calendar& c : calendars) {
        QByteArray& map = bitmap(c.serviceId);
        for (int d = 0; d < days; ++d) {
            const QDate day = first.addDays(d);
            // Both end dates count as service days. Days are only switched on here, so several
            // calendar rows of one service add up.
            if (day >= c.start && day <= c.end && c.weekdays[day.dayOfWeek() - 1]) set(map, d, true);
        }
    }
    // Must follow the calendar loop, which would otherwise switch removed days back on. If a
    // service has two exceptions for one date, the later entry decides.
    for (const CalendarDate& x : calendarDates) set(bitmap(x.serviceId), first.daysTo(x.date), x.exception == 1);
    return out;
}

}  // namespace Gtfs
