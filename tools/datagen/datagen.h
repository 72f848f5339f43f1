#pragma once
// One generator run: reads the inputs and writes stations.json, trains.json and trips.json.
// Timetables built from schematic input are test data, never the application's: they go to
// their own folder, and only in a run without any real feed, so that a run on one real feed
// never leaves an invented file beside it.

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

namespace Datagen {

struct Options {
    QString ogdFolder;         // the city operator's open-data CSVs
    QString railStops;         // rail stop list (GTFS stops form), for the schematic rail input
    QString sbahnOrder;        // S-Bahn stop order, for the schematic rail input
    QString railGtfs;          // a real rail GTFS folder; empty: schematic rail input
    QString cityGtfs;          // a real city GTFS folder; empty: schematic city input
    QString railSource;        // how the real rail feed is named in "generated"
    QString citySource;        // how the real city feed is named in "generated"
    QString outFolder;         // stations.json and the timetables built from real feeds
    QString schematicFolder;   // the timetables built from schematic input
    QString gtfsOut;           // when set, the GTFS-shaped input used is written here too
    QDate validFrom;
    int days = 365;
    QDate today;
};

struct Result {
    bool ok = false;
    QString error;
    QStringList notes;
    QMap<QString, qint64> sizes;     // file name -> bytes written
    QMap<QString, QString> folders;  // file name -> folder written to
};

Result run(const Options& options);

}  // namespace Datagen
