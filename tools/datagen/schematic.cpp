/*
 * Makes up regular timetables as GTFS feeds, one for rail and one for the city network. Each run
 * is a stop sequence with minute offsets computed from distance and an average speed, repeated at
 * fixed headways across the service hours. rail resolves a stop order file and a built-in list of
 * regional lines against a stop list, and city takes its sequences from
 * OgdNetwork::mainDirections. Both label trips with the service ids WD, SA and SO and finish with
 * addServiceCalendar, which gives those ids their days. Times are minutes after midnight and run
 * past 1440 for trips after midnight.
 */
#include "schematic.h"

#include "common.h"
#include "csv_table.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Datagen;

namespace Schematic {

namespace {

// Relies on integer division throughout. For 2024 h is 4, l is 5 and m is 0, so the sum in the
// last two steps is 4 + 5 + 114 = 123: divided by 31 that gives month 3, and the remainder 30 plus
// 1 gives day 31.
QDate easterSunday(int year) {
    // Anonymous Gregorian algorithm.
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

// Headways of one day type: a daytime band and the rest of the service hours.
struct DayPlan {
    // Minutes after midnight, with dayFrom inside the band and dayTo outside. Equal values make
    // the band empty, so otherHeadway applies all day.
    int dayFrom = 0;
    int dayTo = 0;
    int dayHeadway = 0;
    int otherHeadway = 0;
};

// first and last bound the start times, both inclusive, in minutes after midnight. kmh is the
// average speed that turns distance along the line into minutes.
struct KindPlan {
    int first = 0;
    int last = 0;
    DayPlan weekday;
    DayPlan saturday;
    DayPlan sunday;
    double kmh = 20;
};

// The headway is chosen by the start just added, not by the next one. A metro weekday begins 300,
// 308 and so on to 356, which is still before 360 and so leads to 364; from there the step is 4.
QList<int> starts(int first, int last, const DayPlan& plan) {
    QList<int> out;
    for (int t = first; t <= last;) {
        out.append(t);
        const bool day = t >= plan.dayFrom && t < plan.dayTo;
        // The minimum of 1 keeps the loop moving when a plan has a headway of 0, as a default
        // DayPlan does.
        t += std::max(1, day ? plan.dayHeadway : plan.otherHeadway);
    }
    return out;
}

// Any id other than SA and SO gets the weekday plan. The result refers into k, so k must outlive
// its use.
const DayPlan& planFor(const KindPlan& k, const QString& service) {
    if (service == QStringLiteral("SA")) return k.saturday;
    if (service == QStringLiteral("SO")) return k.sunday;
    return k.weekday;
}

// These ids must match the calendars that addServiceCalendar creates and the comparisons in
// planFor and addRailTrips. A trip with another id would have no service days.
const QStringList kServices{QStringLiteral("WD"), QStringLiteral("SA"), QStringLiteral("SO")};

// Rail lines: headways in minutes on weekdays and at weekends, service hours.
struct RailPlan {
    const char* line;
    int weekday;
    int weekend;
    // The start times are in minutes after midnight and both ends are inclusive: 270 is 04:30 and
    // 1440 is the midnight that ends the service day.
    int first;
    int last;
};

// Read a row as line, weekday headway, weekend headway, first and last start. S45 thus starts
// every 10 minutes on weekdays and every 15 at weekends, from 05:00 to 24:00.
constexpr RailPlan kSbahn[] = {
    {"S1", 30, 30, 270, 1440},  {"S2", 30, 60, 270, 1410}, {"S3", 30, 60, 270, 1410}, {"S4", 30, 60, 300, 1410},
    {"S7", 30, 30, 270, 1440},  {"S40", 30, 60, 300, 1380}, {"S45", 10, 15, 300, 1440}, {"S50", 30, 60, 300, 1380},
    {"S60", 30, 60, 300, 1380}, {"S80", 30, 60, 300, 1380},
};
// S-Bahn runs are timed with a dwell of 0, so this speed alone sets their pace. Regional runs get
// a minute at each intermediate stop on top.
constexpr double kSbahnKmh = 45;
constexpr double kRegionalKmh = 70;
constexpr double kTrackFactor = 1.2;

struct RegionalLine {
    // The headway applies to weekdays. rail() doubles it for weekends.
    const char* line;
    int headway;
    QStringList stops;  // names in the rail stop list
};

// The names are in travel order and are matched through stationNameKey. A name that finds no
// station drops out of the run and appears in the notes, while the rest of the line is still
// built.
QList<RegionalLine> regionalLines() {
    return {
        {"REX1", 60,
         {"Wien Hauptbahnhof (VOR)", "Wien Meidling", "Wien Liesing", "Mödling", "Baden",
          "Wiener Neustadt Hauptbahnhof", "Neunkirchen NÖ (VOR)", "Ternitz", "Gloggnitz", "Payerbach-Reichenau"}},
        {"REX2", 60,
         {"Wien Hauptbahnhof (VOR)", "Kledering Bahnhof (VOR)", "Gramatneusiedl", "Götzendorf",
          "Bruck an der Leitha", "Parndorf", "Neusiedl am See"}},
        {"REX3", 60,
         {"Wien Praterstern", "Wien Floridsdorf", "Wien Süßenbrunn", "Deutsch Wagram", "Strasshof an der Nordbahn",
          "Gänserndorf", "Angern", "Dürnkrut", "Drösing", "Hohenau", "Bernhardsthal"}},
        {"REX4", 60,
         {"Wien Franz-Josefs-Bf", "Wien Spittelau", "Wien Heiligenstadt", "Klosterneuburg-Kierling", "Kritzendorf",
          "St.Andrä-Wördern", "Tulln an der Donau", "Absdorf-Hippersdorf", "Krems a.d.Donau"}},
        {"REX5", 60, {"Wien Westbf", "Wien Hütteldorf", "Tullnerfeld", "St.Pölten Hbf"}},
        {"REX6", 60,
         {"Wien Hauptbahnhof (VOR)", "Wien Meidling", "Hennersdorf", "Achau", "Münchendorf", "Ebreichsdorf",
          "Wampersdorf", "Pottendorf-Landegg", "Ebenfurth", "Wiener Neustadt Hauptbahnhof"}},
        {"REX7", 30, {"Wien Floridsdorf", "Wien Praterstern", "Wien Mitte-Landstraße (VOR)", "Flughafen Wien"}},
        {"REX8", 60,
         {"Wien Hauptbahnhof (VOR)", "Wien Simmering", "Wien Stadlau", "Wien Aspern Nord", "Raasdorf", "Glinzendorf",
          "Siebenbrunn-Leopoldsdorf", "Untersiebenbrunn", "Schönfeld-Lassee", "Marchegg"}},
    };
}

// The stops are borrowed pointers, in rail() into feed.stops, so that list must not grow while
// patterns exist. The main pattern carries the full service and the others a thinned one.
struct RailPattern {
    QList<const Gtfs::Stop*> stops;
    int direction = 0;
    bool main = false;
};

// Minutes from the start at every stop: straight-line distance lengthened for the track.
QList<QPair<int, int>> railTimes(const QList<const Gtfs::Stop*>& stops, double kmh, int dwell) {
    QList<QPair<int, int>> out;
    double minutes = 0;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (i > 0) {
            const double metres =
                haversine(stops[i - 1]->lat, stops[i - 1]->lon, stops[i]->lat, stops[i]->lon) * kTrackFactor;
            // Each leg is rounded to whole minutes and takes at least one, so a later stop never
            // shares the arrival of the one before. A straight 3 km becomes 3.6 km with the track
            // factor, which at 45 km/h is 4.8 and so 5 minutes.
            minutes += std::max(1.0, std::round(metres / 1000.0 / kmh * 60.0));
        }
        const int arrival = int(minutes);
        // The dwell applies only between the ends: at the first and last stop arrival equals
        // departure.
        const int departure = (i == 0 || i + 1 == stops.size()) ? arrival : arrival + dwell;
        out.append({arrival, departure});
        // Carrying on from the departure passes each dwell on to all later stops.
        minutes = departure;
    }
    return out;
}

void addRailTrips(Gtfs::Feed& feed, const QString& line, const RailPattern& p, int index, int weekday,
                  int weekend, int first, int last, double kmh, int dwell) {
    // The times are relative to the start, so one calculation serves all trips of this pattern.
    const auto times = railTimes(p.stops, kmh, dwell);
    for (const QString& service : kServices) {
        int headway = service == QStringLiteral("WD") ? weekday : weekend;
        int from = first;
        int to = last;
        if (!p.main) {
            // Branch and short runs: every second slot on weekdays during the day.
            if (service != QStringLiteral("WD")) continue;
            // With a weekday headway of 30 these runs start every 60 minutes from 375, which is
            // 06:15. The half headway in the start places them midway between main runs at 360 and
            // 390 when those began at 270.
            headway = weekday * 2;
            from = 360 + weekday / 2;
            to = 1200;
        }
        // The headway must be positive, since nothing else moves the loop on.
        for (int t = from; t <= to; t += headway) {
            Gtfs::Trip trip;
            // The pattern index keeps ids apart when two patterns of a line start in the same
            // minute of the same service. An example is S45-0-WD-300.
            trip.id = QStringLiteral("%1-%2-%3-%4").arg(line).arg(index).arg(service).arg(t);
            trip.routeId = line;
            trip.serviceId = service;
            trip.direction = p.direction;
            for (qsizetype i = 0; i < p.stops.size(); ++i)
                trip.stops.append({p.stops[i]->id, t + times[i].first, t + times[i].second});
            feed.trips.append(trip);
        }
    }
}

// Orders the patterns of a line into directions against its longest pattern, adds the
// reverse of each, drops repeats and marks the longest of each direction as the main one.
QList<RailPattern> directions(const QList<QList<const Gtfs::Stop*>>& given) {
    QList<RailPattern> out;
    // Needed before max_element, whose result on an empty list must not be dereferenced.
    if (given.isEmpty()) return out;
    const auto reference = *std::max_element(given.begin(), given.end(), [](const auto& a, const auto& b) {
        return a.size() < b.size();
    });
    QList<QList<const Gtfs::Stop*>> seen;
    auto add = [&](const QList<const Gtfs::Stop*>& stops, int direction) {
        // Sequences are compared stop by stop. If the input already holds both ways of a run, the
        // reverse generated from the first equals the second and only one of them stays. Runs of
        // fewer than two stops are dropped.
        if (stops.size() < 2 || seen.contains(stops)) return;
        seen.append(stops);
        out.append({stops, direction, false});
    };
    for (const auto& stops : given) {
        int direction = 0;
        QList<qsizetype> positions;
        for (const Gtfs::Stop* s : stops) {
            const qsizetype at = reference.indexOf(s);
            if (at >= 0) positions.append(at);
        }
        // The first two stops shared with the reference decide. Against A B C D, the run C B has
        // positions 2 and 1 and so gets direction 1. With fewer than two shared stops it stays at
        // 0.
        if (positions.size() >= 2 && positions[1] < positions[0]) direction = 1;
        QList<const Gtfs::Stop*> reversed(stops.rbegin(), stops.rend());
        add(stops, direction);
        add(reversed, 1 - direction);
    }
    for (int dir : {0, 1}) {
        // Points into out, which is no longer appended to at this stage. On equal length the
        // earlier pattern becomes the main one.
        RailPattern* best = nullptr;
        for (RailPattern& p : out)
            if (p.direction == dir && (!best || p.stops.size() > best->stops.size())) best = &p;
        if (best) best->main = true;
    }
    return out;
}

}  // namespace

// Thirteen days a year, of which four move with Easter: Easter Monday, Ascension Day 39 days after
// Easter Sunday, Whit Monday after 50 and Corpus Christi after 60.
QList<QDate> holidays(int year) {
    const QDate easter = easterSunday(year);
    return {QDate(year, 1, 1),   QDate(year, 1, 6),   easter.addDays(1),  QDate(year, 5, 1),
            easter.addDays(39),  easter.addDays(50),  easter.addDays(60), QDate(year, 8, 15),
            QDate(year, 10, 26), QDate(year, 11, 1),  QDate(year, 12, 8), QDate(year, 12, 25),
            QDate(year, 12, 26)};
}

void addServiceCalendar(Gtfs::Feed& feed, const ServiceWindow& window) {
    // Both ends of a calendar are inclusive, hence the minus 1: 365 days end 364 days after the
    // first.
    const QDate last = window.first.addDays(window.days - 1);
    Gtfs::Calendar wd{QStringLiteral("WD"), {true, true, true, true, true, false, false}, window.first, last};
    Gtfs::Calendar sa{QStringLiteral("SA"), {false, false, false, false, false, true, false}, window.first, last};
    Gtfs::Calendar so{QStringLiteral("SO"), {false, false, false, false, false, false, true}, window.first, last};
    // The calendars are replaced but the exceptions below are appended, so this is meant to be
    // called once per feed.
    feed.calendars = {wd, sa, so};
    // A window can run across New Year, so the holidays of each year it touches are needed.
    for (int year = window.first.year(); year <= last.year(); ++year) {
        for (const QDate& day : holidays(year)) {
            // A holiday on a Sunday needs no exception, because SO already runs then.
            if (day < window.first || day > last || day.dayOfWeek() == 7) continue;
            // A holiday takes two entries: the day's usual service is removed and the Sunday
            // service added. Without the removal both timetables would run on that day.
            feed.calendarDates.append({day.dayOfWeek() == 6 ? QStringLiteral("SA") : QStringLiteral("WD"), day, 2});
            feed.calendarDates.append({QStringLiteral("SO"), day, 1});
        }
    }
}

// An unreadable stop list or order file gives no feed and an error. Lines or stops that can't be
// found only lead to notes, and the feed is built without them.
std::optional<Gtfs::Feed> rail(const QString& stopsPath, const QString& orderPath, const ServiceWindow& window,
                               QStringList* notes, QString* error) {
    const auto table = CsvTable::read(stopsPath, u',', error);
    if (!table) return std::nullopt;
    if (table->column(QStringLiteral("stop_id")) < 0 || table->column(QStringLiteral("stop_lat")) < 0 ||
        table->column(QStringLiteral("stop_lon")) < 0) {
        if (error) *error = QStringLiteral("%1: stop_id, stop_lat or stop_lon is missing").arg(stopsPath);
        return std::nullopt;
    }
    QFile orderFile(orderPath);
    if (!orderFile.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1").arg(orderPath);
        return std::nullopt;
    }
    // Malformed JSON gives a null document and thus an empty object, which the check for "lines"
    // then turns into an error.
    const QJsonObject order = QJsonDocument::fromJson(orderFile.readAll()).object();
    if (!order.value(QStringLiteral("lines")).isObject()) {
        if (error) *error = QStringLiteral("%1: no \"lines\" object").arg(orderPath);
        return std::nullopt;
    }

    Gtfs::Feed feed;
    auto col = [&](const QStringList& row, const char* name) {
        return table->field(row, table->column(QString::fromLatin1(name)));
    };
    for (const QStringList& row : table->rows) {
        Gtfs::Stop s;
        s.id = col(row, "stop_id");
        s.name = col(row, "stop_name");
        bool okLat = false;
        bool okLon = false;
        s.lat = col(row, "stop_lat").toDouble(&okLat);
        s.lon = col(row, "stop_lon").toDouble(&okLon);
        s.hasPosition = okLat && okLon;
        s.parent = col(row, "parent_station");
        s.platform = col(row, "platform_code");
        // Stops without a position are left out because the running times are computed from
        // coordinates.
        if (!s.id.isEmpty() && s.hasPosition) feed.stops.append(s);
    }
    // Stations only (no parent) are used for the schematic runs.
    QHash<QString, const Gtfs::Stop*> byId;
    QHash<QString, const Gtfs::Stop*> byName;
    // feed.stops must be complete before this loop. The maps keep pointers into it, and a later
    // append could move the elements.
    for (const Gtfs::Stop& s : feed.stops) {
        if (!s.parent.isEmpty()) continue;
        byId.insert(s.id, &s);
        const QString key = stationNameKey(s.name);
        // When several stations share a name key, the first in the file is the one found by name.
        if (!byName.contains(key)) byName.insert(key, &s);
    }
    static const QRegularExpression global(QStringLiteral("^[a-z]{2}:(\\d+):(\\d+)"));
    // Tries the id first and falls back to the name, both when the id has another form and when
    // the number made from it is unknown.
    auto find = [&](const QString& id, const QString& name) -> const Gtfs::Stop* {
        const auto m = global.match(id);
        if (m.hasMatch()) {
            // Rebuilds the numeric id from the two number parts: at:49:1349 gives 49 * 10000000 +
            // 1349 * 100 = 490134900. Further parts of the id are ignored.
            const QString numeric = QString::number(m.captured(1).toLongLong() * 10'000'000 +
                                                    m.captured(2).toLongLong() * 100);
            if (const Gtfs::Stop* s = byId.value(numeric)) return s;
        }
        return byName.value(stationNameKey(name));
    };

    // A set, because one station can be missing from many patterns but should be noted once.
    QSet<QString> missing;
    const QJsonObject lines = order.value(QStringLiteral("lines")).toObject();
    for (const RailPlan& plan : kSbahn) {
        const QString line = QString::fromLatin1(plan.line);
        const QJsonObject entry = lines.value(line).toObject();
        if (entry.isEmpty()) {
            if (notes) notes->append(QStringLiteral("%1 is not in the stop order file").arg(line));
            continue;
        }
        QList<QList<const Gtfs::Stop*>> given;
        for (const QJsonValue& p : entry.value(QStringLiteral("patterns")).toArray()) {
            QList<const Gtfs::Stop*> stops;
            for (const QJsonValue& v : p.toObject().value(QStringLiteral("stops")).toArray()) {
                const QJsonObject stop = v.toObject();
                const QString name = stop.value(QStringLiteral("name")).toString();
                const Gtfs::Stop* s = find(stop.value(QStringLiteral("id")).toString(), name);
                // The run continues without the missing stop, so the train is timed straight from
                // the stop before it to the one after.
                if (!s) {
                    missing.insert(name);
                    continue;
                }
                // Two neighbouring entries can resolve to one station. Keeping both would add a
                // leg of no length, which railTimes still counts as a minute.
                if (stops.isEmpty() || stops.last() != s) stops.append(s);
            }
            given.append(stops);
        }
        const QJsonObject colours = entry.value(QStringLiteral("colors")).toObject();
        // Type 2 is rail in GTFS. Colours are brought to the feed's form, so "#0089c4" becomes
        // 0089C4.
        feed.routes.append({line, line, 2, colours.value(QStringLiteral("bg")).toString().remove(u'#').toUpper(),
                            colours.value(QStringLiteral("fg")).toString().remove(u'#').toUpper()});
        const QList<RailPattern> patterns = directions(given);
        for (qsizetype i = 0; i < patterns.size(); ++i)
            addRailTrips(feed, line, patterns[i], int(i), plan.weekday, plan.weekend, plan.first, plan.last,
                         kSbahnKmh, 0);
    }
    for (const RegionalLine& r : regionalLines()) {
        const QString line = QString::fromLatin1(r.line);
        QList<const Gtfs::Stop*> stops;
        for (const QString& name : r.stops) {
            const Gtfs::Stop* s = byName.value(stationNameKey(name));
            if (s) stops.append(s);
            else missing.insert(name);
        }
        feed.routes.append({line, line, 2, {}, {}});
        // A single sequence yields itself and its reverse, each the main pattern of its direction,
        // so regional lines run both ways at weekends too.
        const QList<RailPattern> patterns = directions({stops});
        for (qsizetype i = 0; i < patterns.size(); ++i)
            addRailTrips(feed, line, patterns[i], int(i), r.headway, r.headway * 2, 300, 1380, kRegionalKmh, 1);
    }
    if (notes && !missing.isEmpty()) {
        QStringList names = missing.values();
        // A set has no fixed order, so sorting makes the note the same from run to run.
        names.sort();
        notes->append(QStringLiteral("rail stops without a position in the stop list, left out: ") +
                      names.join(QStringLiteral(", ")));
    }
    addServiceCalendar(feed, window);
    return feed;
}

// Gives each main direction a timetable by its kind. Stop ids in this feed are station ids, not
// those of single stop points.
Gtfs::Feed city(const OgdNetwork& network, const ServiceWindow& window) {
    // Each entry holds first and last start, the weekday, Saturday and Sunday plans, then the
    // speed. A plan is band start, band end, headway inside and headway outside. Metro starts thus
    // run from 05:00 to 1470, which is 00:30 the next night.
    static const QHash<QString, KindPlan> plans{
        {kMetro, {300, 1470, {360, 1200, 4, 8}, {480, 1200, 5, 8}, {540, 1200, 6, 8}, 32}},
        {kTram, {300, 1440, {360, 1200, 8, 15}, {480, 1200, 10, 15}, {540, 1200, 12, 15}, 15}},
        {kWlb, {300, 1440, {360, 1200, 15, 30}, {480, 1200, 15, 30}, {540, 1200, 15, 30}, 30}},
        {kBus, {300, 1440, {360, 1200, 10, 20}, {480, 1200, 15, 20}, {540, 1200, 15, 20}, 17}},
        // Night lines: half-hourly from 00:30 to 05:00, counted on the evening's service day.
        {kNight, {1470, 1740, {0, 0, 30, 30}, {0, 0, 30, 30}, {0, 0, 30, 30}, 22}},
    };
    Gtfs::Feed feed;
    for (const OgdStation& s : network.stations)
        feed.stops.append({QString::number(s.diva), s.name, s.lat, s.lon, true, {}, {}});
    QSet<QString> routes;
    for (const OgdDirection& d : network.mainDirections()) {
        // On-demand lines have no fixed times to generate. The contains test makes sure that the
        // lookup on the next line finds an entry.
        if (d.onDemand || !plans.contains(d.kind)) continue;
        const KindPlan& plan = plans[d.kind];
        // Both directions of a line belong to one route, so it is added only the first time.
        if (!routes.contains(d.line)) {
            routes.insert(d.line);
            // GTFS route types: 1 is metro, 0 tram, which includes the WLB line, and 3 bus, which
            // includes night lines.
            const int type = d.kind == kMetro ? 1 : (d.kind == kTram || d.kind == kWlb) ? 0 : 3;
            feed.routes.append({d.line, d.line, type, {}, {}});
        }
        QList<int> offsets;
        // Rounds the distance from the start, not each leg, so rounding errors don't add up. A
        // tram at 15 km/h reaches 600 m after 2.4, rounded to 2 minutes, and 1000 m after 4.
        // Stations close together can share a minute.
        for (double m : d.metres) offsets.append(int(std::lround(m / 1000.0 / plan.kmh * 60.0)));
        const QString headsign = network.stations.at(network.stationIndex.value(d.stations.last())).name;
        for (const QString& service : kServices) {
            for (int t : starts(plan.first, plan.last, planFor(plan, service))) {
                Gtfs::Trip trip;
                trip.id = QStringLiteral("%1-%2-%3-%4").arg(d.line).arg(d.direction).arg(service).arg(t);
                trip.routeId = d.line;
                trip.serviceId = service;
                trip.headsign = headsign;
                trip.direction = d.direction;
                // Stations and offsets have the same length and order. Arrival and departure are
                // equal, so no dwell is shown. A night trip starting at 1470 reaches an offset of
                // 4 at 1474 and stays on the evening's service day.
                for (qsizetype i = 0; i < d.stations.size(); ++i)
                    trip.stops.append({QString::number(d.stations[i]), t + offsets[i], t + offsets[i]});
                feed.trips.append(trip);
            }
        }
    }
    addServiceCalendar(feed, window);
    return feed;
}

}  // namespace Schematic
