/*
 * Drives one generation from the input folders to the JSON files. run loads the network, obtains a
 * rail and a city feed by reading or by schematic construction, optionally writes those feeds out
 * as GTFS, and then has buildTrains and buildTrips turn them into documents using one shared
 * station matcher. A failing step returns early with its message in result.error and ok still
 * false; files written before that stay in place.
 */
#include "datagen.h"

#include "gtfs.h"
#include "ogd.h"
#include "schematic.h"
#include "timetable_builder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace Datagen {

namespace {

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves an earlier file intact. The size and folder are recorded only after the commit succeeds.
bool writeJson(const QString& folder, const QString& name, const QJsonObject& object, Result& result) {
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        result.error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    result.sizes.insert(name, bytes.size());
    result.folders.insert(name, folder);
    return true;
}

QString validity(const ServiceWindow& w) {
    // The last day is inclusive, hence the minus one: 365 days from 2025-01-01 end on 2025-12-31.
    return QStringLiteral("valid %1 to %2").arg(w.first.toString(Qt::ISODate),
                                                w.first.addDays(w.days - 1).toString(Qt::ISODate));
}

}  // namespace

Result run(const Options& o) {
    Result result;
    if (!o.validFrom.isValid() || o.days < 1 || o.days > 800) {
        result.error = QStringLiteral("the service window needs a valid first day and 1 to 800 days");
        return result;
    }
    const ServiceWindow window{o.validFrom, o.days};
    // Giving a date in the options keeps the stamp and the date passed to stationsJson independent
    // of the day of the run.
    const QDate today = o.today.isValid() ? o.today : QDate::currentDate();
    const QString stamp = QStringLiteral("generated ") + today.toString(Qt::ISODate);

    // The network is needed in every mode: it supplies stations.json, the matcher's stations and
    // the schematic city feed.
    const auto network = OgdNetwork::read(o.ogdFolder, &result.error);
    if (!network) return result;
    if (network->stationColumnsSwapped)
        result.notes.append(QStringLiteral("station file: latitude and longitude columns were swapped; read swapped"));

    // Schematic timetables only when no real feed is given: a run on one real feed leaves
    // the other file out rather than putting an invented one next to it.
    const bool schematic = o.railGtfs.isEmpty() && o.cityGtfs.isEmpty();
    // Stays empty when only a city feed was given; the later steps test it and skip the rail
    // output.
    std::optional<Gtfs::Feed> rail;
    QString railText;
    if (!o.railGtfs.isEmpty()) {
        rail = Gtfs::Feed::read(o.railGtfs, &result.error);
        railText = QStringLiteral("Rail timetable from the GTFS feed ") +
                   (o.railSource.isEmpty() ? QFileInfo(o.railGtfs).fileName() : o.railSource);
        if (!rail) return result;
    } else if (schematic) {
        rail = Schematic::rail(o.railStops, o.sbahnOrder, window, &result.notes, &result.error);
        railText = QStringLiteral(
            "Schematic rail timetable, not the operator's: S-Bahn stop order from the ÖBB GTFS 2023 "
            "(CC BY 4.0, Datenquelle: ÖBB), stations from the ÖBB stop list, regional lines, headways, "
            "service hours and running times estimated");
        if (!rail) return result;
    } else {
        result.notes.append(QStringLiteral("trains.json not written: no --rail-gtfs"));
    }

    std::optional<Gtfs::Feed> city;
    QString cityText;
    if (!o.cityGtfs.isEmpty()) {
        city = Gtfs::Feed::read(o.cityGtfs, &result.error);
        cityText = QStringLiteral("Run index from the GTFS feed ") +
                   (o.citySource.isEmpty() ? QFileInfo(o.cityGtfs).fileName() : o.citySource);
        if (!city) return result;
    } else if (schematic) {
        // Built from the network already in memory, so unlike the rail variant it takes no further
        // input files.
        city = Schematic::city(*network, window);
        cityText = QStringLiteral(
            "Schematic run index, not the operator's timetable: runs over the Wiener Linien open-data route "
            "patterns (Datenquelle: Stadt Wien – data.wien.gv.at, CC BY 4.0), running times from segment "
            "lengths, headways estimated per kind");
    } else {
        result.notes.append(QStringLiteral("trips.json not written: no --city-gtfs"));
    }

    if (!o.gtfsOut.isEmpty()) {
        // Each feed gets its own subfolder because both use the same file names; in a shared
        // folder the city's stops.txt would replace the rail one.
        if ((rail && !rail->write(QDir(o.gtfsOut).filePath(QStringLiteral("rail")), &result.error)) ||
            (city && !city->write(QDir(o.gtfsOut).filePath(QStringLiteral("city")), &result.error)))
            return result;
    }

    // Only the timetables move to the schematic folder; stations.json goes to outFolder either
    // way. This check runs after the GTFS copy, so that copy may already exist when it fails.
    const QString timetables = schematic ? o.schematicFolder : o.outFolder;
    if (timetables.isEmpty()) {
        result.error = QStringLiteral("no folder for the schematic timetables");
        return result;
    }
    for (const QString& folder : {o.outFolder, timetables}) {
        if (!QDir().mkpath(folder)) {
            result.error = QStringLiteral("cannot create %1").arg(folder);
            return result;
        }
    }
    // One matcher serves both timetables, so rail and city stops are matched against the same
    // station list.
    const StationMatcher matcher(network->stations);
    const QString tail = QStringLiteral("; ") + validity(window) + QStringLiteral("; ") + stamp;
    if (!writeJson(o.outFolder, QStringLiteral("stations.json"), network->stationsJson(today), result))
        return result;
    // An absent feed short-circuits the condition and counts as skipped, not as failed.
    if (rail && !writeJson(timetables, QStringLiteral("trains.json"),
                           buildTrains(*rail, matcher, window, RailBox{}, railText + tail), result))
        return result;
    if (city && !writeJson(timetables, QStringLiteral("trips.json"),
                           buildTrips(*city, matcher, window, cityText + tail), result))
        return result;
    // Set only here, so ok means that every file due in this run was written.
    result.ok = true;
    return result;
}

}  // namespace Datagen
