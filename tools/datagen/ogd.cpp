/*
 * Loads an open-data export of semicolon-separated tables into an OgdNetwork and derives line
 * directions and the station JSON from it. Reading goes in a fixed order: stations come first,
 * because a stop point is linked only to a station already accepted, and patterns and segment
 * lengths refer to stop ids. mainDirections then picks one pattern per line name and direction,
 * translates its stops to stations and measures the way with segmentLength. stationsJson builds on
 * that result and on the full pattern list. Both rely on read's rule that a station id in stopDiva
 * also has an entry in stationIndex.
 */
#include "ogd.h"

#include "common.h"
#include "csv_table.h"

#include <QDir>
#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <map>

using namespace Datagen;

namespace {

// The two ranges don't overlap, so a pair of numbers can pass in one order at most. That is what
// lets coordinatesSwapped tell the two readings apart. The bounds are inclusive, and a NaN fails
// the comparisons and is rejected.
bool inRegion(double lat, double lon) {
    return lat >= 46 && lat <= 50 && lon >= 13 && lon <= 18;
}

// Column indexes as the file's header names them, not necessarily as the values lie. A negative
// index stands for a column that was not found.
struct CoordinateColumns {
    int lat = -1;
    int lon = -1;
};

std::optional<QPair<double, double>> readPoint(const CsvTable& t, const QStringList& row,
                                               CoordinateColumns c, bool swapped) {
    bool okA = false;
    bool okB = false;
    const double a = t.field(row, c.lat).toDouble(&okA);
    const double b = t.field(row, c.lon).toDouble(&okB);
    if (!okA || !okB) return std::nullopt;
    const double lat = swapped ? b : a;
    const double lon = swapped ? a : b;
    if (!inRegion(lat, lon)) return std::nullopt;
    return QPair<double, double>(lat, lon);
}

// Decides once for the whole table, so single bad rows can't flip their own reading. Numbers are
// passed on without a region test, since the decision needs to see how both readings fare.
bool swappedColumns(const CsvTable& t, CoordinateColumns c) {
    QList<QPair<double, double>> points;
    for (const QStringList& row : t.rows) {
        bool okA = false;
        bool okB = false;
        const double a = t.field(row, c.lat).toDouble(&okA);
        const double b = t.field(row, c.lon).toDouble(&okB);
        if (okA && okB) points.append({a, b});
    }
    return coordinatesSwapped(points);
}

// Reads one table and checks the named columns up front, so callers can use column() for these
// names without testing for a negative index. A missing column fails the whole table and names
// both file and column in the error.
std::optional<CsvTable> readTable(const QString& folder, const QString& name, const QStringList& columns,
                                  QString* error) {
    auto table = CsvTable::read(QDir(folder).filePath(name), u';', error);
    if (!table) return std::nullopt;
    for (const QString& c : columns) {
        if (table->column(c) < 0) {
            if (error) *error = QStringLiteral("%1: column %2 is missing").arg(name, c);
            return std::nullopt;
        }
    }
    return table;
}

}  // namespace

// A tie counts as not swapped, and so does an empty list. Three rows like (16.4, 48.2) give
// straight 0 and swapped 3, hence true. Rows that fit neither reading have no influence.
bool coordinatesSwapped(const QList<QPair<double, double>>& latLon) {
    int straight = 0;
    int swapped = 0;
    for (const auto& [lat, lon] : latLon) {
        if (inRegion(lat, lon)) ++straight;
        if (inRegion(lon, lat)) ++swapped;
    }
    return swapped > straight;
}

// Five tables are required, and the first one that fails ends the read with no network at all,
// never a partly filled one. Single unusable rows are skipped without an error.
std::optional<OgdNetwork> OgdNetwork::read(const QString& folder, QString* error) {
    OgdNetwork net;
    const QString lat = QStringLiteral("Latitude");
    const QString lon = QStringLiteral("Longitude");

    const auto stations = readTable(folder, QStringLiteral("wienerlinien-ogd-haltestellen.csv"),
                                    {QStringLiteral("DIVA"), QStringLiteral("PlatformText"), lat, lon}, error);
    if (!stations) return std::nullopt;
    {
        const CoordinateColumns c{stations->column(lat), stations->column(lon)};
        const int diva = stations->column(QStringLiteral("DIVA"));
        const int name = stations->column(QStringLiteral("PlatformText"));
        // This must be settled before the loop, because readPoint needs the answer for each row.
        net.stationColumnsSwapped = swappedColumns(*stations, c);
        for (const QStringList& row : stations->rows) {
            bool ok = false;
            const int id = stations->field(row, diva).toInt(&ok);
            const QString text = stations->field(row, name);
            const auto point = readPoint(*stations, row, c, net.stationColumnsSwapped);
            // The first usable row of a DIVA number wins and later repeats are dropped, which
            // keeps one station per id. A row without a usable point doesn't claim the id, so a
            // later good row still can.
            if (!ok || id <= 0 || text.isEmpty() || !point || net.stationIndex.contains(id)) continue;
            // The size before the append is the index the new station will get. Taking it
            // afterwards would point one place too far.
            net.stationIndex.insert(id, net.stations.size());
            net.stations.append({id, text, point->first, point->second});
        }
    }

    const auto stops = readTable(folder, QStringLiteral("wienerlinien-ogd-haltepunkte.csv"),
                                 {QStringLiteral("StopID"), QStringLiteral("DIVA"), lat, lon}, error);
    if (!stops) return std::nullopt;
    {
        const CoordinateColumns c{stops->column(lat), stops->column(lon)};
        // Decided afresh for this table, since its columns may be the other way round from the
        // station table's.
        const bool swapped = swappedColumns(*stops, c);
        const int stop = stops->column(QStringLiteral("StopID"));
        const int diva = stops->column(QStringLiteral("DIVA"));
        for (const QStringList& row : stops->rows) {
            const QString id = stops->field(row, stop);
            bool ok = false;
            const int d = stops->field(row, diva).toInt(&ok);
            // Only links to known stations are kept. Otherwise a later stationIndex.value() would
            // return its default 0 and silently pick the first station.
            if (ok && net.stationIndex.contains(d)) net.stopDiva.insert(id, d);
            // The position is stored even when the stop has no station link, because segmentLength
            // can still measure to it.
            if (const auto point = readPoint(*stops, row, c, swapped)) net.stopPosition.insert(id, *point);
        }
    }

    const auto lines = readTable(folder, QStringLiteral("wienerlinien-ogd-linien.csv"),
                                 {QStringLiteral("LineID"), QStringLiteral("LineText"),
                                  QStringLiteral("MeansOfTransport")},
                                 error);
    if (!lines) return std::nullopt;
    for (const QStringList& row : lines->rows) {
        OgdLine line{lines->field(row, lines->column(QStringLiteral("LineID"))),
                     lines->field(row, lines->column(QStringLiteral("LineText"))),
                     lines->field(row, lines->column(QStringLiteral("MeansOfTransport")))};
        // Patterns of a line dropped here find no entry later and are skipped by mainDirections
        // and stationsJson. If an id occurs twice, the last row wins.
        if (!line.id.isEmpty() && !line.name.isEmpty()) net.lines.insert(line.id, line);
    }

    const auto routes = readTable(folder, QStringLiteral("wienerlinien-ogd-fahrwegverlaeufe.csv"),
                                  {QStringLiteral("LineID"), QStringLiteral("PatternID"),
                                   QStringLiteral("StopSeqCount"), QStringLiteral("StopID"),
                                   QStringLiteral("Direction")},
                                  error);
    if (!routes) return std::nullopt;
    {
        const int cl = routes->column(QStringLiteral("LineID"));
        const int cp = routes->column(QStringLiteral("PatternID"));
        const int cs = routes->column(QStringLiteral("StopSeqCount"));
        const int ci = routes->column(QStringLiteral("StopID"));
        const int cd = routes->column(QStringLiteral("Direction"));
        // (line, pattern, direction) -> seq -> stop; ordered so the output is stable.
        std::map<std::tuple<QString, int, int>, std::map<int, QString>> grouped;
        for (const QStringList& row : routes->rows) {
            bool okP = false;
            bool okS = false;
            bool okD = false;
            const int pattern = routes->field(row, cp).toInt(&okP);
            const int seq = routes->field(row, cs).toInt(&okS);
            const int dir = routes->field(row, cd).toInt(&okD);
            const QString stop = routes->field(row, ci);
            if (!okP || !okS || !okD || stop.isEmpty()) continue;
            // The inner map sorts by sequence number, so rows may arrive in any order: 3, 1, 2
            // comes out as 1, 2, 3. A repeated number overwrites the earlier stop.
            grouped[{routes->field(row, cl), pattern, dir}][seq] = stop;
        }
        for (const auto& [key, seqs] : grouped) {
            OgdPattern p{std::get<0>(key), std::get<1>(key), std::get<2>(key), {}};
            // Only the order of the stops survives. Gaps in the numbering, such as 1, 2, 5, leave
            // no trace.
            for (const auto& [seq, stop] : seqs) p.stopIds.append(stop);
            net.patterns.append(p);
        }
    }

    const auto segments = readTable(folder, QStringLiteral("wienerlinien-ogd-verbindungen.csv"),
                                    {QStringLiteral("FromStartStop"), QStringLiteral("ToEndStop"),
                                     QStringLiteral("Length")},
                                    error);
    if (!segments) return std::nullopt;
    for (const QStringList& row : segments->rows) {
        bool ok = false;
        const int length = segments->field(row, segments->column(QStringLiteral("Length"))).toInt(&ok);
        // Keeping only positive lengths lets segmentLength read a lookup result of 0 as "not
        // recorded".
        if (!ok || length <= 0) continue;
        // The key is directional, so A|B and B|A are separate entries. segmentLength must build it
        // in exactly the same way.
        const QString key = segments->field(row, segments->column(QStringLiteral("FromStartStop"))) + u'|' +
                            segments->field(row, segments->column(QStringLiteral("ToEndStop")));
        net.segmentMetres.insert(key, length);
    }

    // The version file is informative only.
    QString ignored;
    // The separate error string keeps a missing version file from leaving a message in the
    // caller's error while the read succeeds.
    if (const auto version = CsvTable::read(QDir(folder).filePath(QStringLiteral("wienerlinien-ogd-version.csv")),
                                            u';', &ignored);
        version && !version->rows.isEmpty()) {
        // Without a VersionDate column the index is raised from negative to 0, so the first column
        // is used.
        const int c = std::max(version->column(QStringLiteral("VersionDate")), 0);
        // Ten characters are the length of yyyy-MM-dd, which cuts off a time that may follow the
        // date.
        net.versionDate = version->field(version->rows.first(), c).left(10);
    }
    return net;
}

// The order of the tests matters: ptTramWLB also begins with ptTram, so the exact test has to come
// before the prefix test. An empty result tells mainDirections and stationsJson to skip the line.
QString OgdNetwork::kindOf(const OgdLine& line) {
    const QString& m = line.means;
    if (m == QStringLiteral("ptTrainS") || m.startsWith(QStringLiteral("ptTrain"))) return {};
    if (m == QStringLiteral("ptMetro")) return kMetro;
    if (m == QStringLiteral("ptTramWLB")) return kWlb;
    if (m.startsWith(QStringLiteral("ptTram"))) return kTram;
    if (m == QStringLiteral("ptBusNight")) return kNight;
    // On-demand night buses carry night names (N17R); everything else is a bus.
    if (guessKind(line.name) == kNight) return kNight;
    return kBus;
}

// Returns background then text colour as RRGGBB without a hash sign. The name matters only for
// metro lines, where an unlisted one gets grey 555555. Kinds without a branch of their own, such
// as buses, take the last return.
QPair<QString, QString> OgdNetwork::coloursOf(const QString& name, const QString& kind) {
    static const QHash<QString, QString> metro{{QStringLiteral("U1"), QStringLiteral("E3000F")},
                                               {QStringLiteral("U2"), QStringLiteral("A862A4")},
                                               {QStringLiteral("U3"), QStringLiteral("EF7C00")},
                                               {QStringLiteral("U4"), QStringLiteral("319F49")},
                                               {QStringLiteral("U5"), QStringLiteral("2A9EA3")},
                                               {QStringLiteral("U6"), QStringLiteral("9D6830")}};
    const QString white = QStringLiteral("FFFFFF");
    if (kind == kMetro) return {metro.value(name, QStringLiteral("555555")), white};
    if (kind == kTram) return {QStringLiteral("C00808"), white};
    if (kind == kNight) return {QStringLiteral("0A295D"), QStringLiteral("FFED00")};
    if (kind == kSbahn) return {QStringLiteral("0089C4"), white};
    if (kind == kTrain) return {QStringLiteral("E2002A"), white};
    return {QStringLiteral("0A295D"), white};
}

// Distance in metres, from the best source available: the recorded length, then the straight line
// times 1.3, then a flat 400 when either end has no position. Two stops 300 m apart in a straight
// line and without a record count as 390 m.
double OgdNetwork::segmentLength(const QString& from, const QString& to) const {
    const int m = segmentMetres.value(from + u'|' + to);
    if (m > 0) return m;
    // Without a recorded length: the straight line, lengthened for the street network.
    auto pos = [&](const QString& stop) -> std::optional<QPair<double, double>> {
        // The stop's own position goes before that of its station, which may lie some way off.
        if (stopPosition.contains(stop)) return stopPosition.value(stop);
        const auto d = stopDiva.constFind(stop);
        if (d != stopDiva.constEnd()) {
            const OgdStation& s = stations.at(stationIndex.value(d.value()));
            return QPair<double, double>(s.lat, s.lon);
        }
        return std::nullopt;
    };
    const auto a = pos(from);
    const auto b = pos(to);
    if (a && b) return haversine(a->first, a->second, b->first, b->second) * 1.3;
    return 400;
}

// Works in two passes: first the pattern with the most stops is chosen for each line name and
// direction, then its stops are turned into stations with running distances.
QList<OgdDirection> OgdNetwork::mainDirections() const {
    // (line name, direction) -> best pattern
    QHash<QString, QString> kinds;
    QSet<QString> onDemand;
    // The pointers refer to elements of the patterns member, which stays unchanged during this
    // const method.
    std::map<QPair<QString, int>, const OgdPattern*> best;
    for (const OgdPattern& p : patterns) {
        const auto line = lines.constFind(p.lineId);
        if (line == lines.constEnd()) continue;
        const QString kind = kindOf(line.value());
        if (kind.isEmpty()) continue;
        kinds.insert(line->name, kind);
        if (line->means == QStringLiteral("ptRufBus")) onDemand.insert(line->name);
        // Access with [] creates a null pointer for a new key, and the reference lets the next
        // line replace it in place. The key is the line's name, so several line ids with one name
        // compete. On equal length the earlier pattern stays.
        const OgdPattern*& slot = best[{line->name, p.direction}];
        if (!slot || p.stopIds.size() > slot->stopIds.size()) slot = &p;
    }
    QList<OgdDirection> out;
    for (const auto& [key, p] : best) {
        OgdDirection d{key.first, kinds.value(key.first), onDemand.contains(key.first), key.second - 1, {}, {}};
        double travelled = 0;
        QString previous;
        for (const QString& stop : p->stopIds) {
            // The distance is added before the station lookup, so a stop without a station still
            // counts towards the way. With 300 m to such a stop and 200 m on to the next station,
            // that station gets 500.
            if (!previous.isEmpty()) travelled += segmentLength(previous, stop);
            previous = stop;
            const auto diva = stopDiva.constFind(stop);
            if (diva == stopDiva.constEnd()) continue;
            // Neighbouring stops of one station become a single entry that keeps the distance of
            // the first. A station met again later in the run is listed again.
            if (!d.stations.isEmpty() && d.stations.last() == diva.value()) continue;
            d.stations.append(diva.value());
            d.metres.append(travelled);
        }
        // With at least two stations guaranteed, callers can take stations.last() without a test.
        if (d.stations.size() >= 2) out.append(d);
    }
    // The map has sorted names by code units. This puts the lines into the order lineLess gives,
    // with the kinds as its input.
    std::stable_sort(out.begin(), out.end(), [&](const OgdDirection& a, const OgdDirection& b) {
        if (a.line != b.line) return lineLess(a.line, b.line, kinds);
        return a.direction < b.direction;
    });
    return out;
}

// The arrays are positional, so the order of their elements is part of the format: a line is kind,
// background, text colour; a station is id, name, latitude, longitude, lines; a route is the last
// station's name and the station ids.
QJsonObject OgdNetwork::stationsJson(const QDate& today) const {
    QHash<QString, QString> kinds;
    QHash<int, QStringList> linesAt;
    // Goes through all patterns, not just the main directions, so that a station served only by a
    // branch or short run still lists its line.
    for (const OgdPattern& p : patterns) {
        const auto line = lines.constFind(p.lineId);
        if (line == lines.constEnd()) continue;
        const QString kind = kindOf(line.value());
        if (kind.isEmpty()) continue;
        kinds.insert(line->name, kind);
        for (const QString& stop : p.stopIds) {
            const auto diva = stopDiva.constFind(stop);
            if (diva == stopDiva.constEnd()) continue;
            QStringList& at = linesAt[diva.value()];
            // One line can reach a station through several stops and patterns, so its name is
            // added only once.
            if (!at.contains(line->name)) at.append(line->name);
        }
    }

    QJsonObject lineStyles;
    // The hash has no fixed order, but QJsonObject keeps its keys sorted, so the output doesn't
    // depend on it.
    for (auto it = kinds.constBegin(); it != kinds.constEnd(); ++it) {
        const auto [bg, fg] = coloursOf(it.key(), it.value());
        lineStyles.insert(it.key(), QJsonArray{it.value(), bg, fg});
    }

    // In name order (code units, as the application sorts): loading then only sorts the rail
    // stations it merges in.
    QList<const OgdStation*> byName;
    // Pointers are sorted instead of the stations themselves, because stationIndex holds positions
    // in the stations list.
    byName.reserve(stations.size());
    for (const OgdStation& s : stations) byName.append(&s);
    std::stable_sort(byName.begin(), byName.end(),
                     [](const OgdStation* a, const OgdStation* b) { return a->name < b->name; });
    QJsonArray stationList;
    for (const OgdStation* station : std::as_const(byName)) {
        const OgdStation& s = *station;
        // A station without any line gets an empty list and is still written.
        QStringList served = linesAt.value(s.diva);
        sortLines(served, kinds);
        stationList.append(QJsonArray{s.diva, s.name, s.lat, s.lon, QJsonArray::fromStringList(served)});
    }

    QJsonObject routes;
    QHash<QString, QJsonArray> byLine;
    for (const OgdDirection& d : mainDirections()) {
        QJsonArray ids;
        for (int id : d.stations) ids.append(id);
        const QString name = stations.at(stationIndex.value(d.stations.last())).name;
        byLine[d.line].append(QJsonArray{name, ids});
    }
    for (auto it = byLine.constBegin(); it != byLine.constEnd(); ++it) routes.insert(it.key(), it.value());

    QString source = QStringLiteral("Wiener Linien Open Data (Haltestellen, Haltepunkte, Linien, Fahrwegverläufe)");
    // The version is named only when it was found, so the text has no dangling "Stand".
    if (!versionDate.isEmpty()) source += QStringLiteral(", Stand ") + versionDate;
    const QString generated = source + QStringLiteral("; erzeugt ") + today.toString(Qt::ISODate) +
                              QStringLiteral(" · Datenquelle: Stadt Wien – data.wien.gv.at (CC BY 4.0)");
    return QJsonObject{{QStringLiteral("generated"), generated},
                       {QStringLiteral("lines"), lineStyles},
                       {QStringLiteral("stations"), stationList},
                       {QStringLiteral("routes"), routes}};
}
