/*
 * Checks the timetable generator from single functions up to whole runs, then the form of the
 * finished JSON files. The tests move from CSV text, times, names and ids to the open data network
 * and GTFS feeds, then to the JSON built from them, and end with run() writing folders. Small
 * fixtures allow exact expected values, while the large files get structural checks through the
 * helpers ending in Fault, which return text naming the first offender. Those helpers depend on
 * order: the station check fills the id set that the route and pattern checks look ids up in. The
 * test methods share no changing state, so each can run alone.
 */
#include <QtTest>

#include "common.h"
#include "csv_table.h"
#include "datagen.h"
#include "fixtures.h"
#include "gtfs.h"
#include "ogd.h"
#include "schematic.h"
#include "timetable_builder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Datagen;

namespace {

// Plain concatenation, so it serves folders such as "ogd" as well as single files such as
// "rail/stops.txt".
QString fixtureDir(const QString& name) {
    return Fixtures::projectPath(QStringLiteral("tests/fixtures/datagen/") + name);
}

QJsonArray ints(std::initializer_list<int> values) {
    QJsonArray a;
    for (int v : values) a.append(v);
    return a;
}

// A window from Monday 2026-12-14 over ten days.
const ServiceWindow kWindow{QDate(2026, 12, 14), 10};

// A file that can't be opened, broken JSON and a root that isn't an object all come back as an
// empty object. Callers therefore can't tell these apart, and a comparison of two results must
// first rule out that both are empty.
QJsonObject readJson(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}


// Form checks of the generated files, written against the file forms alone: the shipped
// station file and the schematic timetables of the test data.
struct Shipped {
    // Comes from the application's assets, unlike the two timetables below, which are read from
    // the rail data folder of the fixtures.
    QJsonObject stations;
    QJsonObject trains;
    QJsonObject trips;
};

// Reads all three files anew on each call. A missing one shows up as an empty object, which the
// first form check of the calling test then rejects.
Shipped readShipped() {
    const QDir rail(Fixtures::railData());
    return {readJson(Fixtures::projectPath(QStringLiteral("assets/data/stations.json"))),
            readJson(rail.filePath(QStringLiteral("trains.json"))), readJson(rail.filePath(QStringLiteral("trips.json")))};
}

// JSON has one number type, so whole numbers are told by a round trip through qint64: 7 survives
// it, 3.5 becomes 3 and fails. Strings and null fail on isDouble() first.
bool isInt(const QJsonValue& v) {
    return v.isDouble() && v.toDouble() == double(qint64(v.toDouble()));
}

// Checks a "lines" object: name -> [kind word, RRGGBB, RRGGBB].
QString lineStyleFault(const QJsonObject& lines, const QStringList& kinds) {
    // Upper case only, so "e3000f" is a fault. Being static, the expression is compiled once for
    // all calls.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{6}$"));
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        const QJsonArray a = it.value().toArray();
        // The size is tested before the elements are read. Elements of a wrong type need no test
        // of their own: toString() gives an empty string for them, which is neither a listed kind
        // nor six hex digits.
        if (it.key().isEmpty() || a.size() != 3 || !kinds.contains(a[0].toString()) ||
            !hex.match(a[1].toString()).hasMatch() || !hex.match(a[2].toString()).hasMatch())
            return it.key();
    }
    return {};
}

// Checks compact stations; fills ids.
QString compactStationFault(const QJsonArray& stations, QSet<int>& ids) {
    // The form is [id, name, latitude, longitude, line names]. Ids are added as the loop goes, so
    // after a fault the set holds just the stations before it.
    for (const QJsonValue& v : stations) {
        const QJsonArray s = v.toArray();
        // The size test must stay first, as the others index up to 4. Coordinates need just be
        // numbers, since 48.0 is as valid as 48.2, while the id has to be whole.
        if (s.size() != 5 || !isInt(s[0]) || !s[1].isString() || s[1].toString().isEmpty() || !s[2].isDouble() ||
            !s[3].isDouble() || !s[4].isArray())
            return QJsonDocument(s).toJson(QJsonDocument::Compact);
        const double lat = s[2].toDouble();
        const double lon = s[3].toDouble();
        // Besides stray positions this catches swapped coordinates: a longitude of 16.37 in the
        // latitude field is below 47.
        if (lat < 47 || lat > 49 || lon < 15 || lon > 18) return s[1].toString() + " is out of the region";
        for (const QJsonValue& l : s[4].toArray())
            if (!l.isString() || l.toString().isEmpty()) return s[1].toString() + " has a bad line";
        // Ids are the keys by which routes and patterns refer to stations, so a second station
        // under the same id would make those references ambiguous.
        if (ids.contains(s[0].toInt())) return QStringLiteral("id %1 twice").arg(s[0].toInt());
        ids.insert(s[0].toInt());
    }
    return {};
}

// Needs the ids gathered by compactStationFault beforehand; with an empty set the first station of
// the first well-formed route would count as unknown.
QString routeFault(const QJsonObject& routes, const QSet<int>& ids) {
    for (auto it = routes.begin(); it != routes.end(); ++it) {
        const QJsonArray directions = it.value().toArray();
        // A line has one or two directions; one without any should have been left out of the
        // object.
        if (directions.isEmpty() || directions.size() > 2) return it.key();
        for (const QJsonValue& d : directions) {
            const QJsonArray dir = d.toArray();
            // A direction is [name, station ids] and needs two stations to be a route at all. A
            // wrong type reads as an empty string or empty array and fails here too.
            if (dir.size() != 2 || dir[0].toString().isEmpty() || dir[1].toArray().size() < 2) return it.key();
            for (const QJsonValue& id : dir[1].toArray())
                if (!ids.contains(id.toInt())) return it.key() + ": unknown station";
        }
    }
    return {};
}

// "validFrom" of eight digits forming a date, "days" and bitmaps long enough for them.
QString windowFault(const QJsonObject& file) {
    // fromString() gives an invalid date for text that doesn't fit the form or names no real day,
    // so 20260230 is caught along with a missing value.
    const QDate first = QDate::fromString(file.value("validFrom").toString(), QStringLiteral("yyyyMMdd"));
    const int days = file.value("days").toInt();
    // At least 300 days, so the small test windows of 7 to 30 days would not pass as a finished
    // file.
    if (!first.isValid() || !isInt(file.value("days")) || days < 300) return QStringLiteral("window");
    const QJsonArray services = file.value("services").toArray();
    if (services.isEmpty()) return QStringLiteral("no services");
    for (const QJsonValue& v : services) {
        // By default the decoder skips illegal characters and returns what is left; with this
        // option a damaged bitmap is reported as an error instead.
        const auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // One bit per day, rounded up to whole bytes: 365 days need (365 + 7) / 8 = 46. A bitmap
        // of nothing but zero bytes is a fault as well, because a service that runs on no day
        // should not be in the file.
        if (!decoded || decoded.decoded.size() < (days + 7) / 8 || decoded.decoded.count('\0') == decoded.decoded.size())
            return QStringLiteral("bitmap ") + v.toString();
    }
    return {};
}

}  // namespace

// Qt Test runs the private slots in the order declared and pairs a slot with the one of the same
// name ending in _data, calling it once per row. Renaming one of such a pair means renaming both.
class TestDatagen : public QObject {
    Q_OBJECT
private slots:
    void csvDialects() {
        // The byte order mark is a literal of its own because a hex escape takes in all hex digits
        // that follow, and the "a" of the header is one. The text also mixes both line endings and
        // holds a blank line, doubled quotes, a line break inside quotes and an empty last field.
        const QByteArray text = "\xEF\xBB\xBF" "a,b,c\r\n1,\"x, \"\"y\"\"\",3\r\n\r\n4,\"multi\nline\",\n";
        const CsvTable t = CsvTable::parse(text, u',');
        QCOMPARE(t.header, QStringList({"a", "b", "c"}));
        // Two rows, not three or four: the blank line makes no row, and the line break inside the
        // quotes doesn't end one.
        QCOMPARE(t.rows.size(), 2);
        QCOMPARE(t.rows[0], QStringList({"1", "x, \"y\"", "3"}));
        QCOMPARE(t.field(t.rows[1], t.column("b")), QStringLiteral("multi\nline"));
        QCOMPARE(t.field(t.rows[1], t.column("c")), QString());
        // An unknown column reads as an empty field, so optional columns can be looked up without
        // a check first.
        QCOMPARE(t.field(t.rows[1], t.column("missing")), QString());
        // What the writer quotes, the reader gives back.
        const CsvTable again = CsvTable::parse(t.toGtfsText(), u',');
        QCOMPARE(again.rows, t.rows);
    }

    void gtfsTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");
        // 6 * 60 + 5 = 365 minutes since the start of the service day.
        QTest::newRow("morning") << "06:05:00" << 365;
        // Hours may pass 24, since a trip after midnight still belongs to the day it began: 25 *
        // 60 + 10 = 1510. The 59 seconds are cut off, not rounded up.
        QTest::newRow("after midnight") << "25:10:59" << 1510;
        QTest::newRow("blank around") << " 7:00:00 " << 420;
        QTest::newRow("no seconds") << "07:00" << -1;
        QTest::newRow("bad minutes") << "07:60:00" << -1;
        QTest::newRow("text") << "soon" << -1;
    }
    void gtfsTimes() {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        // The rows use -1 for "no value", which no valid time in them can equal.
        const auto parsed = Gtfs::parseTime(text);
        QCOMPARE(parsed.value_or(-1), minutes);
    }

    void lineOrderAndKinds() {
        // The input is mixed on purpose. The expected order goes by kind first, then by number
        // inside the name, so S7 comes before S45, which a plain text sort would reverse. WLB
        // can't be placed by its form, so its kind is passed in.
        QStringList lines{"N6", "13A", "2", "REX7", "U6", "S45", "13B", "WLB", "D", "S7", "U1", "71"};
        sortLines(lines, {{"WLB", kWlb}});
        QCOMPARE(lines, QStringList({"U1", "U6", "S7", "S45", "WLB", "2", "71", "D", "13A", "13B", "N6", "REX7"}));
        // A leading U followed by a digit isn't enough to be taken for a metro line; this name
        // falls back to the bus kind.
        QCOMPARE(guessKind("U7"), kBus);
        QVERIFY(isRailLineName("S1") && isRailLineName("REX7") && !isRailLineName("13A"));
        QCOMPARE(normaliseLineName(" S 45 "), QStringLiteral("S45"));
    }

    void stationNameKeys_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("Bf spelled out") << "Wien Westbf" << "Westbahnhof" << true;
        QTest::newRow("bracketed note") << "Wien Mitte-Landstraße (VOR)" << "Mitte-Landstraße" << true;
        QTest::newRow("Hbf") << "Wien Hbf (Bahnsteige 1-2)" << "Hauptbahnhof" << true;
        QTest::newRow("Bahnhof word") << "Baden Bahnhof" << "Baden" << true;
        QTest::newRow("umlaut and str.") << "Brünner Str." << "Brunner Straße" << true;
        // Both sides hold just the city's name, which other rows drop as a prefix; the differing
        // case must not matter.
        QTest::newRow("city alone stays") << "Wien" << "wien" << true;
        QTest::newRow("different") << "Wien Meidling" << "Meidling Hauptstraße" << false;
    }
    void stationNameKeys() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Compares the two keys with each other and not with fixed text, so the form of a key may
        // change as long as equal stations still meet.
        QCOMPARE(stationNameKey(a) == stationNameKey(b), same);
    }

    void matcherNeedsNameAndDistance() {
        // The entries are id, name, latitude and longitude. The first two lie about 230 m apart
        // and both names begin with the same word, so the matcher has to choose between them.
        const StationMatcher m({{60200491, "Heiligenstadt", 48.2491, 16.3658},
                                {60200301, "Heiligenstadt S+U/12.-Februar-Platz", 48.2489, 16.3627},
                                {60200393, "Gersthof", 48.2312, 16.3291}});
        // The first entry is about 7 m away and has the same name once "Wien" is dropped. The 0
        // stands for no match, so a failure prints a readable number.
        QCOMPARE(m.match("Wien Heiligenstadt", 48.2491, 16.3657).value_or(0), 60200491);
        // Same name 1.7 km away: a different place.
        QVERIFY(!m.match("Wien Gersthof", 48.2307, 16.3062));
        // A name that begins the other's words, close by.
        QCOMPARE(m.match("Gersthof S", 48.2313, 16.3290).value_or(0), 60200393);
        // The same name as before, but now about 980 m to the north: too far for a match that
        // rests on the first word alone.
        QVERIFY(!m.match("Gersthof S", 48.2400, 16.3290));
    }

    void railOnlyIds_data() {
        QTest::addColumn<QString>("stopId");
        QTest::addColumn<int>("expected");
        // A number that is large enough and still free is kept as the id, which keeps it the same
        // from one build to the next.
        QTest::newRow("own number") << "430521000" << 430521000;
        // The parts 43 and 5210 lead to 43 * 10000000 + 5210 * 100 = 430521000, the same id as the
        // plain number in the row above. The parts after them don't show in it.
        QTest::newRow("global id") << "at:43:5210:0:10" << 430521000;
        // Ids between 60000000 and 70000000 belong to the stations of the open data, so a rail
        // stop may not claim one and takes the counter's value.
        QTest::newRow("number in planner range") << "60201349" << kRailOnlyCounterStart;
        QTest::newRow("small number") << "8103000" << kRailOnlyCounterStart;
        QTest::newRow("taken") << "430310100" << kRailOnlyCounterStart;
        // Doesn't fit a 32-bit int, so it must be refused and not wrapped round to some other id.
        QTest::newRow("too large") << "99999999999" << kRailOnlyCounterStart;
        QTest::newRow("text") << "Baden" << kRailOnlyCounterStart;
    }
    void railOnlyIds() {
        QFETCH(QString, stopId);
        QFETCH(int, expected);
        // The function may move the counter on through the pointer, so the second check below
        // starts with a fresh one.
        int counter = kRailOnlyCounterStart;
        QCOMPARE(railOnlyId(stopId, {430310100}, &counter), expected);
        int next = kRailOnlyCounterStart;
        // The counter's own first value is already taken here, so it has to step on to the next
        // free one.
        QCOMPARE(railOnlyId("x", {kRailOnlyCounterStart}, &next), kRailOnlyCounterStart + 1);
    }

    void serviceBitmaps() {
        QString error;
        const auto feed = Gtfs::Feed::read(fixtureDir("gtfs-rail"), &error);
        QVERIFY2(feed, qPrintable(error));
        // Day n of the window is bit n % 8 of byte n / 8, lowest bit first. Ten days therefore
        // take two bytes.
        const auto maps = feed->serviceBitmaps(kWindow.first, kWindow.days);
        // Weekdays Mon 14 .. Wed 23 without Wed 16: days 0,1,3,4,7,8,9.
        QCOMPARE(maps.value("WD"), QByteArray("\x9B\x03", 2));
        // Only from calendar_dates; the date past the window is ignored.
        QCOMPARE(maps.value("ALL"), QByteArray("\x60\x00", 2));
        // Two zero bytes, not an empty array, which is what value() gives for an unknown service:
        // the service is listed but has no day in the window.
        QCOMPARE(maps.value("OLD"), QByteArray(2, '\0'));
    }

    void holidaysMoveToSunday() {
        // Easter Sunday 2027 is 28 March. The movable holidays follow from it: Easter Monday one
        // day later, Corpus Christi 60 days later.
        QVERIFY(Schematic::holidays(2027).contains(QDate(2027, 3, 29)));  // Easter Monday
        QVERIFY(Schematic::holidays(2027).contains(QDate(2027, 5, 27)));  // Corpus Christi
        Gtfs::Feed feed;
        // The window starts on a Sunday and runs from 20 December to 8 January, so holidays of two
        // years have to be taken into account.
        Schematic::addServiceCalendar(feed, {QDate(2026, 12, 20), 20});
        const auto maps = feed.serviceBitmaps(QDate(2026, 12, 20), 20);
        // Reads the bit of one day: 25 December is day 5, so bit 5 of byte 0, and 6 January is day
        // 17, so bit 1 of byte 2. The date must lie in the window and the service must exist, as
        // at() doesn't allow an index past the end.
        auto on = [&](const char* service, const QDate& d) {
            const qint64 i = QDate(2026, 12, 20).daysTo(d);
            return (maps.value(service).at(i / 8) >> (i % 8)) & 1;
        };
        QCOMPARE(on("WD", QDate(2026, 12, 21)), 1);
        // A holiday has to be cleared from its usual service and set in the Sunday one. Testing
        // both sides shows that the day neither loses its service nor runs two.
        QCOMPARE(on("WD", QDate(2026, 12, 25)), 0);  // Christmas, a Friday
        QCOMPARE(on("SO", QDate(2026, 12, 25)), 1);
        QCOMPARE(on("SA", QDate(2026, 12, 26)), 0);  // St Stephen's, a Saturday
        QCOMPARE(on("SO", QDate(2026, 12, 26)), 1);
        QCOMPARE(on("WD", QDate(2027, 1, 6)), 0);
        QCOMPARE(on("SO", QDate(2027, 1, 3)), 1);
    }

    void stationsFromOpenData() {
        QString error;
        const auto net = OgdNetwork::read(fixtureDir("ogd"), &error);
        QVERIFY2(net, qPrintable(error));
        // The fixture's station file is meant to trigger this flag. The position expected for
        // Karlsplatz below, 48.2 then 16.37, shows that latitude and longitude still end up in the
        // right places.
        QVERIFY(net->stationColumnsSwapped);
        const QJsonObject file = net->stationsJson(QDate(2026, 12, 15));
        const QString generated = file.value("generated").toString();
        QVERIFY(generated.contains("Datenquelle: Stadt Wien – data.wien.gv.at (CC BY 4.0)"));
        QVERIFY(generated.contains("2025-01-20") && generated.contains("2026-12-15"));

        const QJsonArray stations = file.value("stations").toArray();
        // The station without a position is left out; the others come in name order.
        QStringList names;
        // Lookup by id, so the checks below don't depend on the place of a station in the sorted
        // list.
        QHash<int, QJsonArray> byId;
        for (const QJsonValue& v : stations) {
            names << v.toArray().at(1).toString();
            byId.insert(v.toArray().at(0).toInt(), v.toArray());
        }
        QCOMPARE(names, QStringList({"Hauptbahnhof", "Karlsplatz", "Nestroyplatz", "Praterstern", "Stephansplatz"}));
        QCOMPARE(byId.value(60200001),
                 QJsonArray({60200001, "Karlsplatz", 48.2, 16.37, QJsonArray({"U1", "2", "13A"})}));
        QCOMPARE(byId.value(60200002).at(4).toArray(), QJsonArray({"U1", "N6", "N17R"}));
        // S-Bahn lines are left to the rail file.
        QCOMPARE(byId.value(60200003).at(4).toArray(), QJsonArray({"U1", "2"}));

        const QJsonObject lines = file.value("lines").toObject();
        QCOMPARE(lines.value("U1").toArray(), QJsonArray({"metro", "E3000F", "FFFFFF"}));
        QCOMPARE(lines.value("2").toArray(), QJsonArray({"tram", "C00808", "FFFFFF"}));
        QCOMPARE(lines.value("N6").toArray(), QJsonArray({"night", "0A295D", "FFED00"}));
        // Just the kind is compared for these two lines; their colours are left open.
        QCOMPARE(lines.value("N17R").toArray().at(0).toString(), kNight);
        QCOMPARE(lines.value("13A").toArray().at(0).toString(), kBus);
        QVERIFY(!lines.contains("S45"));
        QVERIFY(!lines.contains(""));  // the pattern of an unknown line id

        // The longest pattern per direction; stops without a station and repeated
        // stations are dropped; the last stop names the direction.
        const QJsonObject routes = file.value("routes").toObject();
        // Both directions cover the same four stations in reverse order, and each is named after
        // its last one.
        QCOMPARE(routes.value("U1").toArray(),
                 QJsonArray({QJsonArray({"Praterstern", ints({60200001, 60200002, 60200004, 60200003})}),
                             QJsonArray({"Karlsplatz", ints({60200003, 60200004, 60200002, 60200001})})}));
        QVERIFY(!routes.contains("S45"));
        QVERIFY(!routes.contains("N17R") || routes.value("N17R").toArray().size() == 1);
    }

    void directionsCarryDistances() {
        QString error;
        const auto net = OgdNetwork::read(fixtureDir("ogd"), &error);
        QVERIFY(net);
        const auto dirs = net->mainDirections();
        const auto u1 = std::find_if(dirs.begin(), dirs.end(),
                                     [](const OgdDirection& d) { return d.line == "U1" && d.direction == 0; });
        QVERIFY(u1 != dirs.end());
        // 800 m, then 300 + 500 past a stop without a station, then 900.
        QCOMPARE(u1->metres, QList<double>({0, 800, 1600, 2500}));
        // The on-demand line is known, but marked so it gets no fixed runs.
        const auto rufbus = std::find_if(dirs.begin(), dirs.end(), [](const OgdDirection& d) { return d.line == "N17R"; });
        // The end test comes first, since the iterator may not be read when nothing was found.
        QVERIFY(rufbus != dirs.end() && rufbus->onDemand);

        const Gtfs::Feed city = Schematic::city(*net, {QDate(2026, 12, 14), 7});
        const auto trip = std::find_if(city.trips.begin(), city.trips.end(), [](const Gtfs::Trip& t) {
            return t.routeId == "U1" && t.direction == 0 && t.serviceId == "WD";
        });
        QVERIFY(trip != city.trips.end());
        QList<int> times;
        // Times relative to the trip's own start, so the check holds for whichever weekday trip
        // find_if meets first.
        for (const auto& st : trip->stops) times.append(st.departure - trip->stops.first().departure);
        // 32 km/h is about 533 m a minute, so 800, 1600 and 2500 m take 1.5, 3 and 4.7 minutes,
        // rounded to 2, 3 and 5. Rounding must work on the running total: leg by leg it would give
        // 2 + 2 + 2 = 6 at the end.
        QCOMPARE(times, QList<int>({0, 2, 3, 5}));  // at 32 km/h
        QCOMPARE(trip->headsign, QStringLiteral("Praterstern"));
        for (const Gtfs::Trip& t : city.trips) QVERIFY(t.routeId != "N17R" && t.routeId != "S45");
        const bool nightAfterMidnight = std::any_of(city.trips.begin(), city.trips.end(), [](const Gtfs::Trip& t) {
            // 1470 minutes is 24:30. The run stays on the service day before midnight and is not
            // turned into 00:30 of the next.
            return t.routeId == "N6" && t.stops.first().departure == 1470;
        });
        QVERIFY(nightAfterMidnight);
    }

    void railTimetableFromGtfs() {
        QString error;
        const auto net = OgdNetwork::read(fixtureDir("ogd"), &error);
        const auto feed = Gtfs::Feed::read(fixtureDir("gtfs-rail"), &error);
        QVERIFY2(net && feed, qPrintable(error));
        // The matcher takes its stations from the open data network, so rail stops at known places
        // share ids with the station file.
        const QJsonObject t = buildTrains(*feed, StationMatcher(net->stations), kWindow, RailBox{}, "label");
        QCOMPARE(t.value("validFrom").toString(), QStringLiteral("20261214"));
        QCOMPARE(t.value("days").toInt(), 10);
        QCOMPARE(t.value("lineNames").toArray(), QJsonArray({"S1", "REX7"}));
        // The base64 forms of 9B 03 and 60 00, the two bitmaps checked in serviceBitmaps. The
        // feed's third service, which has no day in the window, gets no entry, so service indices
        // count just those written.
        QCOMPARE(t.value("services").toArray(), QJsonArray({"mwM=", "YAA="}));

        // Known stations keep their DIVA (by name and distance), others get ids outside the
        // planner range; the stop outside the region is cut off.
        const QJsonArray stations = t.value("stations").toArray();
        QHash<int, QJsonArray> byId;
        for (const QJsonValue& v : stations) byId.insert(v.toArray().at(0).toInt(), v.toArray());
        QCOMPARE(QSet<int>(byId.keyBegin(), byId.keyEnd()),
                 QSet<int>({60200003, 60200006, 430310100, kRailOnlyCounterStart, kRailOnlyCounterStart + 1}));
        QCOMPARE(byId.value(60200006).at(1).toString(), QStringLiteral("Hauptbahnhof"));
        QCOMPARE(byId.value(60200006).at(4).toArray(), QJsonArray({"S1", "REX7"}));
        // The open data has a station of this name too, yet this stop gets an id from the counter:
        // an equal name alone doesn't make a match.
        QCOMPARE(byId.value(kRailOnlyCounterStart).at(1).toString(), QStringLiteral("Stephansplatz"));

        const QJsonArray trips = t.value("trips").toArray();
        QCOMPARE(trips.size(), 3);  // the bus and the trip without service days are dropped
        const QJsonArray first = trips[0].toArray();
        // A trip is [pattern, start minute, line, headsign, service, trip name, direction]. 1431
        // is 23:51. The pattern and headsign indices are compared with themselves, which leaves
        // their numbering open; the lookups below check what they point to.
        QCOMPARE(first, QJsonArray({first[0], 1431, 0, first[3], 0, "S 1 20001", 0}));
        const QJsonArray patterns = t.value("patterns").toArray();
        // Offsets from the start; the first stop's earlier arrival is not kept; seconds drop;
        // the platform comes from the child stop.
        QCOMPARE(patterns[first[0].toInt()].toArray(),
                 QJsonArray({QJsonArray({60200003, 0, 0, "1"}), QJsonArray({60200006, 7, 9, ""}),
                             QJsonArray({430310100, 34, 35, ""})}));
        const QJsonArray headsigns = t.value("headsigns").toArray();
        QCOMPARE(headsigns[first[3].toInt()].toString(), QStringLiteral("Baden"));  // from the last stop
        QCOMPARE(trips[1].toArray().at(6).toInt(), 1);
        // The headsign keeps the city's name, while the direction in the routes below is called
        // "Praterstern", like the station.
        QCOMPARE(headsigns[trips[1].toArray().at(3).toInt()].toString(), QStringLiteral("Wien Praterstern"));
        const QJsonArray rex = trips[2].toArray();
        QCOMPARE(rex.at(2).toInt(), 1);
        QCOMPARE(rex.at(4).toInt(), 1);
        QCOMPARE(patterns[rex.at(0).toInt()].toArray().size(), 3);

        QCOMPARE(t.value("lines").toObject().value("S1").toArray(), QJsonArray({"sbahn", "0098DA", "FFFFFF"}));
        QCOMPARE(t.value("lines").toObject().value("REX7").toArray(), QJsonArray({"train", "E2002A", "FFFFFF"}));
        QCOMPARE(t.value("routes").toObject().value("S1").toArray(),
                 QJsonArray({QJsonArray({"Baden", ints({60200003, 60200006, 430310100})}),
                             QJsonArray({"Praterstern", ints({430310100, 60200006, 60200003})})}));
    }

    void runIndexFromGtfs() {
        QString error;
        const auto net = OgdNetwork::read(fixtureDir("ogd"), &error);
        const auto feed = Gtfs::Feed::read(fixtureDir("gtfs-city"), &error);
        QVERIFY2(net && feed, qPrintable(error));
        const QJsonObject t = buildTrips(*feed, StationMatcher(net->stations), kWindow, "label");
        QCOMPARE(t.value("validFrom").toString(), QStringLiteral("20261214"));
        QCOMPARE(t.value("services").toArray(), QJsonArray({"mwM=", "YAA="}));
        // The unknown stop is dropped, the stop named like a known station is resolved.
        QCOMPARE(t.value("patterns").toArray(),
                 QJsonArray({ints({60200001, 60200002, 60200003}), ints({60200003, 60200001})}));
        const QJsonObject lines = t.value("lines").toObject();
        QCOMPARE(lines.keys(), QStringList({"U1"}));  // rail lines are not indexed
        // Offsets end at the last arrival; runs as start deltas with service indices, the
        // repeated run once; a start past midnight stays on its service day.
        QCOMPARE(lines.value("U1").toArray(),
                 QJsonArray({QJsonArray({0, 0, ints({0, 2, 5}), ints({480, 0, 4, 0, 0, 1})}),
                             QJsonArray({1, 1, ints({0, 4}), ints({1450, 0})})}));
    }

    void schematicRoundTripsThroughGtfs() {
        QTemporaryDir dir;
        Options o;
        o.ogdFolder = fixtureDir("ogd");
        o.railStops = fixtureDir("rail/stops.txt");
        o.sbahnOrder = fixtureDir("rail/order.json");
        o.outFolder = dir.filePath("app");
        o.schematicFolder = dir.filePath("schematic");
        o.gtfsOut = dir.filePath("gtfs");
        o.validFrom = QDate(2026, 12, 14);
        o.days = 30;
        // A fixed date in place of the clock, so the output doesn't depend on the day the test
        // runs.
        o.today = QDate(2026, 12, 15);
        const Result first = run(o);
        QVERIFY2(first.ok, qPrintable(first.error));
        // A stop in the S-Bahn order that can't be found doesn't fail the run; it is reported in
        // the notes by name and the line is built from the rest.
        QVERIFY(first.notes.join("\n").contains("Nirgendwo Bahnhof"));
        QCOMPARE(first.sizes.keys(), QStringList({"stations.json", "trains.json", "trips.json"}));
        // The invented timetables go to their own folder, never beside the stations.
        QCOMPARE(first.folders.value("stations.json"), o.outFolder);
        QCOMPARE(first.folders.value("trains.json"), o.schematicFolder);
        QCOMPARE(QDir(o.outFolder).entryList(QDir::Files), QStringList({"stations.json"}));
        QCOMPARE(QDir(o.schematicFolder).entryList(QDir::Files), QStringList({"trains.json", "trips.json"}));

        const QJsonObject trains = readJson(dir.filePath("schematic/trains.json"));
        QVERIFY(trains.value("generated").toString().contains("Schematic"));
        QVERIFY(readJson(dir.filePath("schematic/trips.json")).value("generated").toString().contains("Schematic"));
        // S45 in both directions over the stops found, with times from the distances.
        QCOMPARE(trains.value("routes").toObject().value("S45").toArray(),
                 QJsonArray({QJsonArray({"Baden", ints({60200003, 60200006, 430310100})}),
                             QJsonArray({"Praterstern", ints({430310100, 60200006, 60200003})})}));
        const QJsonArray pattern = trains.value("patterns").toArray().at(0).toArray();
        // Exact minutes are left open; arrival times just have to grow along the line, with the
        // second stop later than the start.
        QVERIFY(pattern.last().toArray().at(1).toInt() > pattern.at(1).toArray().at(1).toInt());
        QVERIFY(pattern.at(1).toArray().at(1).toInt() > 0);

        // Fed back as real feeds, the same timetables land beside the stations.
        Options again = o;
        again.railGtfs = dir.filePath("gtfs/rail");
        again.cityGtfs = dir.filePath("gtfs/city");
        again.outFolder = dir.filePath("real");
        again.schematicFolder = dir.filePath("untouched");
        // The feeds written by the first run are now the input, so this run must not write feeds
        // to that folder again.
        again.gtfsOut.clear();
        const Result second = run(again);
        QVERIFY2(second.ok, qPrintable(second.error));
        // With both real feeds given nothing is invented, so the folder for invented timetables
        // must not even be created.
        QVERIFY(!QFileInfo::exists(again.schematicFolder));
        for (const char* name : {"stations.json", "trains.json", "trips.json"}) {
            const QString folder = QLatin1String(name) == QLatin1String("stations.json") ? "app/" : "schematic/";
            QJsonObject a = readJson(dir.filePath(folder + name));
            QJsonObject b = readJson(dir.filePath(QStringLiteral("real/") + name));
            // Without this the comparison would also pass when both files are missing, since
            // readJson gives an empty object for each.
            QVERIFY(!a.isEmpty());
            // This text names the source of the data, which differs between the two runs. All else
            // must be equal, down to the order of patterns, stations and trips, so the builders
            // have to number things the same way each time.
            a.remove("generated");
            b.remove("generated");
            QVERIFY2(a == b, name);
        }

        // One real feed alone: its file, and no invented one for the other.
        Options railOnly = again;
        railOnly.cityGtfs.clear();
        railOnly.outFolder = dir.filePath("rail-only");
        const Result third = run(railOnly);
        QVERIFY2(third.ok, qPrintable(third.error));
        QCOMPARE(third.sizes.keys(), QStringList({"stations.json", "trains.json"}));
        QCOMPARE(QDir(railOnly.outFolder).entryList(QDir::Files), QStringList({"stations.json", "trains.json"}));
        QVERIFY(third.notes.join("\n").contains("trips.json not written"));
        QVERIFY(!QFileInfo::exists(railOnly.schematicFolder));
    }

    // The application's data folder never holds a schematic timetable; the real ones, when
    // built from the operators' feeds, say so.
    void shippedTimetablesAreReal() {
        for (const char* name : {"trains.json", "trips.json"}) {
            const QString path = Fixtures::projectPath(QStringLiteral("assets/data/") + name);
            // These files are optional in the data folder, so an absent one is skipped; the check
            // is about the content of those that exist.
            if (!QFileInfo::exists(path)) continue;
            const QString generated = readJson(path).value("generated").toString();
            QVERIFY2(generated.contains("GTFS feed") && !generated.contains("Schematic"), name);
        }
    }

    void shippedStations() {
        const Shipped f = readShipped();
        QVERIFY(f.stations.value("generated").toString().contains(
            "Datenquelle: Stadt Wien – data.wien.gv.at (CC BY 4.0)"));
        const QJsonObject lines = f.stations.value("lines").toObject();
        // No "sbahn" or "train" here: those kinds belong to the rail timetable's own lines.
        QCOMPARE(lineStyleFault(lines, {"metro", "tram", "bus", "night", "wlb"}), QString());
        for (const char* l : {"U1", "U6", "1", "13A", "N6", "WLB"}) QVERIFY2(lines.contains(l), l);
        QSet<int> ids;
        const QJsonArray stations = f.stations.value("stations").toArray();
        QVERIFY(stations.size() > 1000);
        QCOMPARE(compactStationFault(stations, ids), QString());
        for (const QJsonValue& v : stations) {
            const int id = v.toArray().at(0).toInt();
            // The range set aside for the stations of the open data. Rail-only ids must lie
            // outside it, as shippedRailTimetable checks from the other side.
            QVERIFY2(id > 60000000 && id < 70000000, qPrintable(QString::number(id)));
            // A line listed at a station needs a style entry, or there would be no kind and no
            // colours to show it with.
            for (const QJsonValue& l : v.toArray().at(4).toArray()) QVERIFY2(lines.contains(l.toString()), qPrintable(l.toString()));
        }
        const QJsonObject routes = f.stations.value("routes").toObject();
        QCOMPARE(routeFault(routes, ids), QString());
        QVERIFY(!routes.contains("S45") && routes.contains("U1") && routes.contains("13A"));
        for (auto it = routes.begin(); it != routes.end(); ++it) QVERIFY2(lines.contains(it.key()), qPrintable(it.key()));
    }

    void shippedRailTimetable() {
        const Shipped f = readShipped();
        const QJsonObject& t = f.trains;
        QCOMPARE(windowFault(t), QString());
        QSet<int> known;
        // Called just to fill the set; the result is dropped because shippedStations already tests
        // this list.
        compactStationFault(f.stations.value("stations").toArray(), known);
        QSet<int> ids;
        QCOMPARE(compactStationFault(t.value("stations").toArray(), ids), QString());
        for (int id : ids) {
            // Known stations keep their id; the others never look like planner ids.
            QVERIFY2(known.contains(id) || id >= 70000000, qPrintable(QString::number(id)));
        }
        const QJsonArray lineNames = t.value("lineNames").toArray();
        const QJsonObject lines = t.value("lines").toObject();
        // A narrower list than for the station file: a city line in the rail timetable would be a
        // fault.
        QCOMPARE(lineStyleFault(lines, {"sbahn", "train"}), QString());
        for (const QJsonValue& l : lineNames) QVERIFY2(lines.contains(l.toString()), qPrintable(l.toString()));
        for (const char* l : {"S1", "S45", "S7"}) QVERIFY2(lineNames.contains(QString::fromLatin1(l)), l);
        QCOMPARE(routeFault(t.value("routes").toObject(), ids), QString());

        const QJsonArray patterns = t.value("patterns").toArray();
        for (const QJsonValue& p : patterns) {
            const QJsonArray stops = p.toArray();
            QVERIFY(stops.size() >= 2);
            // Holds the departure from the stop before. An arrival may equal it but not precede
            // it, and a departure may not precede its own arrival: 0/0, 7/9, 34/35 passes, while
            // 7/9 followed by 8/10 fails.
            int previous = 0;
            for (const QJsonValue& v : stops) {
                const QJsonArray s = v.toArray();
                QVERIFY(s.size() == 4 && isInt(s[0]) && isInt(s[1]) && isInt(s[2]) && s[3].isString());
                QVERIFY(ids.contains(s[0].toInt()));
                QVERIFY(s[1].toInt() >= previous && s[2].toInt() >= s[1].toInt());
                previous = s[2].toInt();
            }
            // Offsets count from the first stop, so a trip's start minute is the time there and
            // needs no correction.
            QCOMPARE(stops[0].toArray().at(1).toInt(), 0);
        }
        const qsizetype headsigns = t.value("headsigns").toArray().size();
        const qsizetype services = t.value("services").toArray().size();
        const QJsonArray trips = t.value("trips").toArray();
        QVERIFY(trips.size() > 1000);
        for (const QJsonValue& v : trips) {
            const QJsonArray trip = v.toArray();
            QVERIFY(trip.size() == 7 && trip[5].isString());
            // Index 5 is left out because it holds the trip's name, a string tested in the line
            // above.
            for (int i : {0, 1, 2, 3, 4, 6}) QVERIFY(isInt(trip[i]));
            QVERIFY(trip[0].toInt() >= 0 && trip[0].toInt() < patterns.size());
            // A start after midnight stays on its service day, so minutes may pass 1440, but not
            // reach the end of a second day at 2880.
            QVERIFY(trip[1].toInt() >= 0 && trip[1].toInt() < 2 * 1440);
            QVERIFY(trip[2].toInt() >= 0 && trip[2].toInt() < lineNames.size());
            QVERIFY(trip[3].toInt() >= 0 && trip[3].toInt() < headsigns);
            QVERIFY(trip[4].toInt() >= 0 && trip[4].toInt() < services);
        }
    }

    void shippedRunIndex() {
        const Shipped f = readShipped();
        const QJsonObject& t = f.trips;
        QCOMPARE(windowFault(t), QString());
        // Both timetables must cover the same days, so that one day number means the same date in
        // either bitmap.
        QCOMPARE(t.value("validFrom"), f.trains.value("validFrom"));
        QCOMPARE(t.value("days"), f.trains.value("days"));
        QSet<int> known;
        compactStationFault(f.stations.value("stations").toArray(), known);
        const QJsonArray patterns = t.value("patterns").toArray();
        for (const QJsonValue& p : patterns) {
            QVERIFY(p.toArray().size() >= 2);
            // Stricter than for rail, where stations may have ids of their own: here each id has
            // to be in the station file, as this file carries no station list itself.
            for (const QJsonValue& id : p.toArray()) QVERIFY(isInt(id) && known.contains(id.toInt()));
        }
        const qsizetype services = t.value("services").toArray().size();
        const QJsonObject lines = t.value("lines").toObject();
        QVERIFY(lines.contains("U1") && lines.contains("13A") && lines.contains("N6"));
        const QJsonObject styles = f.stations.value("lines").toObject();
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            // City lines only, each one the station file knows.
            QVERIFY2(styles.contains(it.key()), qPrintable(it.key()));
            for (const QJsonValue& g : it.value().toArray()) {
                const QJsonArray group = g.toArray();
                QVERIFY(group.size() == 4 && isInt(group[0]) && isInt(group[1]));
                QVERIFY(group[0].toInt() == 0 || group[0].toInt() == 1);
                // Must come before the sizes are compared below, since that comparison uses the
                // value as an index.
                QVERIFY(group[1].toInt() >= 0 && group[1].toInt() < patterns.size());
                const QJsonArray offsets = group[2].toArray();
                // One offset per station of the pattern, matched by position.
                QCOMPARE(offsets.size(), patterns[group[1].toInt()].toArray().size());
                int previous = 0;
                for (const QJsonValue& o : offsets) {
                    QVERIFY(isInt(o) && o.toInt() >= previous);
                    previous = o.toInt();
                }
                const QJsonArray runs = group[3].toArray();
                // Start deltas and service indices alternate, so an odd length would mean a pair
                // cut in half.
                QVERIFY(!runs.isEmpty() && runs.size() % 2 == 0);
                qint64 start = 0;
                for (qsizetype i = 0; i + 1 < runs.size(); i += 2) {
                    QVERIFY(isInt(runs[i]) && runs[i].toInt() >= 0);
                    // Deltas add up to the real start minute: 480, then 4, then 0 gives 480, 484
                    // and 484. As none is negative, the starts never go back, and the one limit
                    // check after the loop covers the largest of them.
                    start += runs[i].toInt();
                    QVERIFY(isInt(runs[i + 1]) && runs[i + 1].toInt() >= 0 && runs[i + 1].toInt() < services);
                }
                QVERIFY(start < 2 * 1440);
            }
        }
    }

    void runFailsClearly() {
        QTemporaryDir dir;
        Options o;
        o.ogdFolder = dir.filePath("nowhere");
        o.outFolder = dir.filePath("out");
        o.validFrom = QDate(2026, 12, 14);
        Result r = run(o);
        QVERIFY(!r.ok);
        // The message has to name the file that was looked for, so that a wrong folder can be told
        // from the text alone.
        QVERIFY(r.error.contains("wienerlinien-ogd-haltestellen.csv"));
        // The open data is now found, so the run gets as far as the rail feed and fails there.
        o.ogdFolder = fixtureDir("ogd");
        o.railGtfs = dir.filePath("no-feed");
        r = run(o);
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains("stops.txt"));
        o.days = 0;
        QVERIFY(!run(o).ok);
        // Looked at after all three failed runs: none may leave a station file behind, not even
        // those whose open data could be read.
        QVERIFY(!QFile::exists(dir.filePath("out/stations.json")));
    }
};

// Provides main() with a QCoreApplication, so no display is needed. The include after it is
// required because a class with Q_OBJECT defined in a .cpp file needs its generated code in the
// same unit.
QTEST_GUILESS_MAIN(TestDatagen)
#include "test_datagen.moc"
