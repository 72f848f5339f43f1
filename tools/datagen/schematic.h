#pragma once
// Schematic GTFS-shaped input for when the operators' feeds are not at hand: the rail
// lines around the city over the rail stop list, and runs of the city lines over the
// open-data route patterns, with typical headways and running times from distances.

#include "gtfs.h"
#include "ogd.h"
#include "timetable_builder.h"

#include <QJsonObject>
#include <QStringList>

namespace Schematic {

// Public holidays in Austria in one year.
QList<QDate> holidays(int year);

// Service ids "WD" (Monday to Friday), "SA" (Saturday) and "SO" (Sunday and holidays)
// over the window, holidays moved to "SO" through calendar_dates.
void addServiceCalendar(Gtfs::Feed& feed, const ServiceWindow& window);

// The rail stop list (a GTFS stops file) and the S-Bahn stop order file: S-Bahn lines in
// both directions plus a small table of regional lines. Stops of the order file are found
// in the stop list by their global id, else by name; those missing are left out and
// named in notes.
std::optional<Gtfs::Feed> rail(const QString& stopsPath, const QString& orderPath, const ServiceWindow& window,
                               QStringList* notes, QString* error);

// Runs of every scheduled city line (on-demand buses left out) over the longest pattern of
// each direction.
Gtfs::Feed city(const OgdNetwork& network, const ServiceWindow& window);

}  // namespace Schematic
