#pragma once
// GTFS-shaped timetable data: the tables the generator reads from a feed folder
// (or synthesises itself) before it writes the app's compact files.

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace Gtfs {

struct Stop {
    QString id;
    QString name;
    double lat = 0;
    double lon = 0;
    bool hasPosition = false;
    QString parent;    // parent_station, empty when none
    QString platform;  // platform_code
};

struct Route {
    QString id;
    QString shortName;
    int type = 3;
    QString color;      // RRGGBB or empty
    QString textColor;  // RRGGBB or empty
};

struct StopTime {
    QString stopId;
    int arrival = 0;    // minutes after midnight of the service day, may exceed 1440
    int departure = 0;
};

struct Trip {
    QString id;
    QString routeId;
    QString serviceId;
    QString headsign;
    QString shortName;
    int direction = 0;
    QList<StopTime> stops;  // in stop_sequence order
};

struct Calendar {
    QString serviceId;
    bool weekdays[7] = {};  // Monday first
    QDate start;
    QDate end;
};

struct CalendarDate {
    QString serviceId;
    QDate date;
    int exception = 0;  // 1 added, 2 removed
};

struct Feed {
    QList<Stop> stops;
    QList<Route> routes;
    QList<Trip> trips;
    QList<Calendar> calendars;
    QList<CalendarDate> calendarDates;

    // Reads stops, routes, trips, stop_times, calendar and calendar_dates from a folder;
    // calendar or calendar_dates may be missing, the others must be there.
    static std::optional<Feed> read(const QString& folder, QString* error);
    // Writes the same six files (creating the folder).
    bool write(const QString& folder, QString* error) const;

    // Service days of one service id over [first, first + days): a bitmap, day d in bit
    // (d mod 8) of byte (d div 8).
    QHash<QString, QByteArray> serviceBitmaps(const QDate& first, int days) const;
};

// "HH:MM:SS" (hours may exceed 23) to minutes, seconds dropped; nothing when malformed.
std::optional<int> parseTime(const QString& text);
QString formatTime(int minutes);
// YYYYMMDD.
QDate parseDate(const QString& text);

}  // namespace Gtfs
