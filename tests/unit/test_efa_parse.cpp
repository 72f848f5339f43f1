// Reading the journey planner's answers: trips, departure boards, runs, stop-finder hits
// and typed addresses.
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QtTest>

#include "api/api_exception.h"
#include "api/efa_parse.h"
#include "fixtures.h"
#include "l10n/l10n.h"

namespace {

// Builds local time on 1 March 2024, the day most inline answers use, so an expectation needs only
// hour and minute. Seconds are zero, which is what lets a reader that drops seconds compare equal
// to it.
QDateTime at(int h, int m) { return QDateTime(QDate(2024, 3, 1), QTime(h, m)); }

// Malformed JSON gives a null document and so an empty object, with no error here. A typing slip
// in an inline answer would then look like the answer "{}", which the readers refuse; tests
// expecting a failure need their own guard against that, as wrongShapesFailTheAnswer has.
QJsonObject parse(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }
// Names are relative to the efa folder of the fixtures. An unreadable JSON text ends up as an
// empty object, as in parse().
QJsonObject fixture(const QString& name) { return parse(Fixtures::read(QStringLiteral("efa/") + name)); }

// The failure text of `f`, or "ok" when it does not throw.
template <typename F>
QString failureOf(F&& f) {
    // Only ReadError is turned into text. An exception of another type leaves this function and
    // fails the test, so a reader that breaks in an unplanned way can't pass for one that refuses
    // its input. The message depends on the language in use.
    try {
        f();
    } catch (const ReadError& e) {
        return e.message();
    }
    // The result of the call is thrown away; a test that needs it assigns it inside the lambda. A
    // plain text for success lets one QString column hold both outcomes.
    return QStringLiteral("ok");
}

// A departure-board entry of `line` at 08:mm (none: no dateTime) towards `direction`.
QJsonObject boardEntry(const QString& line, int minute, const QString& direction) {
    // The type "5" is read as a bus, which journeyChoosesTheFittingRun checks. The entry has no
    // stopID and no stop sequences, so a run made from it consists of the asked station alone.
    QJsonObject entry{{"servingLine", QJsonObject{{"number", line}, {"motType", "5"}, {"direction", direction}}}};
    // A minute of -1 stands for an entry without a time. The minute is written unpadded, so 08:09
    // is sent as hour "8" and minute "9".
    if (minute >= 0)
        entry.insert("dateTime", QJsonObject{{"year", "2024"}, {"month", "3"}, {"day", "1"}, {"hour", "8"},
                                             {"minute", QString::number(minute)}});
    return entry;
}

}  // namespace

// Qt Test calls the private slots one by one. A slot ending in _data fills a table, and its
// namesake then runs once for each row, fetching the columns by name and type, so a renamed column
// must change in both. Inline JSON pins single rules, while the fixtures check whole answers. The
// tests share no data members; what they do share is the global language, and the global path
// reader that one of them switches.
class TestEfaParse : public QObject {
    Q_OBJECT
private slots:
    // Failure texts and subtitles are compared in German throughout, so the language has to be set
    // before the first test runs.
    void initTestCase() { useLanguage(QStringLiteral("de")); }
    // Qt Test runs this after each test function and after each data row, also when a check failed
    // halfway. That is why a test may switch to English without switching back.
    void cleanup() { useLanguage(QStringLiteral("de")); }

    void sharedReadingRules();
    void tripsFromFixture();
    void tripLegDetails();
    void tripsOfItemWrappedShapes();
    void legMinutesWithoutTheirCount_data();
    void legMinutesWithoutTheirCount();
    void otherListsOfWrappedItems();
    void drawnPathsReadLikeTheirNumbers();
    void sequenceStopDelays_data();
    void sequenceStopDelays();
    void sequenceStopTexts();
    void unknownPlaces_data();
    void unknownPlaces();
    void malformedTripsFail();
    void wrongShapesFailTheAnswer_data();
    void wrongShapesFailTheAnswer();
    void realTripAnswer();
    void departuresSortedByExpectedTime();
    void journeyChoosesTheFittingRun_data();
    void journeyChoosesTheFittingRun();
    void journeyRunStops();
    void realDepartureMonitor();
    void hitsBecomePlaces_data();
    void hitsBecomePlaces();
    void placesOrderAndDeduplicate();
    void recognisesAddresses_data();
    void recognisesAddresses();
    void longTextIsNoAddress();
};

// Pins the small readers by themselves, so that a slip in one of them shows here and not just as a
// wrong trip or board. They differ in how they refuse: most give an empty or invalid value, while
// dotDate throws on digits it can't read.
void TestEfaParse::sharedReadingRules() {
    using namespace EfaParse;
    // Texts and numbers alike.
    QCOMPARE(text(QJsonValue(60201040)), QStringLiteral("60201040"));
    // JSON numbers are doubles. A fraction has to keep its digits, while the id above must come
    // out without an exponent: default formatting with six significant digits would turn 60201040
    // into 6.0201e+07, which no longer matches the same id sent as text.
    QCOMPARE(text(QJsonValue(1.5)), QStringLiteral("1.5"));
    QCOMPARE(text(QJsonValue()), QString());
    QCOMPARE(integer(QJsonValue("12")), std::optional<int>(12));
    QCOMPARE(integer(QJsonValue(12)), std::optional<int>(12));
    // A fraction is refused, not cut to 12. Below, a leading blank and a sign are accepted, and
    // leading zeros don't switch to octal: "007" is 7.
    QCOMPARE(integer(QJsonValue("12.5")), std::nullopt);
    QCOMPARE(integer(QJsonValue(" -7")), std::optional<int>(-7));
    QCOMPARE(integer(QJsonValue("007")), std::optional<int>(7));
    // The largest 32-bit int is still read; one more gives no value instead of wrapping round to a
    // negative number.
    QCOMPARE(integer(QJsonValue("2147483647")), std::optional<int>(2147483647));
    QCOMPARE(integer(QJsonValue("2147483648")), std::nullopt);
    // Empty and missing give no value, not 0. Callers depend on the difference: a leg with 0
    // minutes keeps its 0, while a leg without a number gets its minutes from its times.
    QCOMPARE(integer(QJsonValue("")), std::nullopt);
    QCOMPARE(integer(QJsonValue()), std::nullopt);

    // The city goes only where it is a word of its own in front of the name. "Wien
    // Mitte-Landstraße" is the exception that keeps it, and "Wiener Neustadt" stays whole because
    // its first word merely begins with the same letters.
    QCOMPARE(stripCity(QStringLiteral(" Wien Mitte-Landstraße ")), QStringLiteral("Wien Mitte-Landstraße"));
    QCOMPARE(stripCity(QStringLiteral("Wien Karlsplatz")), QStringLiteral("Karlsplatz"));
    QCOMPARE(stripCity(QStringLiteral("Wien, Kagran")), QStringLiteral("Kagran"));
    QCOMPARE(stripCity(QStringLiteral("Wiener Neustadt")), QStringLiteral("Wiener Neustadt"));
    QCOMPARE(stripCity(QStringLiteral("Praterstern")), QStringLiteral("Praterstern"));
    // Names without the city are trimmed too, and the no-break space below counts as a blank.
    // Otherwise two spellings of one stop would compare as different names.
    QCOMPARE(stripCity(QStringLiteral(" Praterstern")), QStringLiteral("Praterstern"));
    QCOMPARE(stripCity(QStringLiteral("Praterstern\u00a0")), QStringLiteral("Praterstern"));
    QCOMPARE(stripCity(QString()), QString());

    // A station id may come as text or number. Both ends of the range are open: 60000001 is
    // accepted, while 60000000 and 70000000 in the list below are refused, as is a text that is no
    // number.
    QCOMPARE(diva(QJsonValue("60201040")), std::optional<int>(60201040));
    QCOMPARE(diva(QJsonValue(60000001)), std::optional<int>(60000001));
    for (const QJsonValue& v : {QJsonValue(1234), QJsonValue(60000000), QJsonValue("70000000"), QJsonValue("x")})
        QVERIFY2(!diva(v), qPrintable(text(v)));

    // The text holds longitude first, LatLon latitude first, so the values swap places:
    // "16.37,48.2" becomes {48.2, 16.37}. The next row has both limits at once, -180 and -90,
    // which are still valid; read the wrong way round, -180 would be no latitude.
    QCOMPARE(coords(QJsonValue("16.37,48.2")), std::optional<LatLon>(LatLon{48.2, 16.37}));
    QCOMPARE(coords(QJsonValue("-180,-90")), std::optional<LatLon>(LatLon{-90, -180}));
    // Only degrees are positions: not Mercator metres, not integers scaled by 10^7.
    for (const char* bad : {"16.37", "16.37,48.2,1", "a,48.2", "16.37,0", "", "1824799.00,5856660.00",
                            "163376510.00,481966562.00", "16.37,90.5", "180.5,48.2", "16.37,nan"})
        QVERIFY2(!coords(QJsonValue(bad)), bad);
    // A JSON number holds one value, so it can't be a pair, even though 16.37 would be in range as
    // a longitude.
    QVERIFY(!coords(QJsonValue(16.37)));

    // The compact form has a fixed width. A minute cut to one digit gives an invalid time and not
    // 08:00, and a bare number has no time part at all. Neither throws, so a stop with such a time
    // is merely untimed.
    QCOMPARE(compactDate(QJsonValue("20240301 08:05")), at(8, 5));
    QVERIFY(!compactDate(QJsonValue("20240301 08:0")).isValid());
    QVERIFY(!compactDate(QJsonValue(20240301)).isValid());
    // Date and time come as two texts. Seconds are dropped, so 08:05:30 equals 08:05, and parts
    // without padding such as "1.3." and "8:5" read the same as padded ones.
    QCOMPARE(dotDate(QJsonValue("01.03.2024"), QJsonValue("08:05:30")), at(8, 5));
    QCOMPARE(dotDate(QJsonValue("1.3.2024"), QJsonValue("8:5")), at(8, 5));
    QCOMPARE(dotDate(QJsonValue(" 01.03.2024"), QJsonValue("08:05: ")), at(8, 5));  // seconds unread
    // Leftover characters in hour or minute fail the whole answer. In "08:05.30" the minute part
    // is "05.30", which is no whole number, whereas the seconds after a second colon aren't looked
    // at.
    for (const char* time : {"08:05x", "08:0x", "08:05.30"})
        QCOMPARE(failureOf([time] { dotDate(QJsonValue("01.03.2024"), QJsonValue(time)); }),
                 QStringLiteral("Unerwartete Antwort vom Server."));
    // A part that is missing gives an invalid time, but a part that is present and unreadable
    // throws. The first two checks lack the year and the time; the third has "xx" for the month.
    QVERIFY(!dotDate(QJsonValue("01.03"), QJsonValue("08:05")).isValid());
    QVERIFY(!dotDate(QJsonValue("01.03.2024"), QJsonValue()).isValid());
    QCOMPARE(failureOf([] { dotDate(QJsonValue("01.xx.2024"), QJsonValue("08:05")); }),
             QStringLiteral("Unerwartete Antwort vom Server."));
    // A departure board sends the time as separate members, and texts and numbers may be mixed in
    // one object. Without the year the time is invalid, with no exception.
    QCOMPARE(dmTime(QJsonObject{{"year", 2024}, {"month", "3"}, {"day", "1"}, {"hour", "8"}, {"minute", 5}}),
             at(8, 5));
    QVERIFY(!dmTime(QJsonObject{{"month", "3"}, {"day", "1"}, {"hour", "8"}, {"minute", "5"}}).isValid());

    // Used for comparing names loosely: letters are lowered, and blanks, commas, dots and hyphens
    // go. Umlauts, ß and digits stay, so names that differ only in those remain different.
    QCOMPARE(norm(QStringLiteral("Wien Hütteldorf, Bf.-Straße 3")), QStringLiteral("wienhütteldorfbfstraße3"));
}

// Checks which trips survive reading and in what order. The sort by departure must be stable,
// because the 5A and the 11A both leave at 08:10 and only the planner's order separates them.
void TestEfaParse::tripsFromFixture() {
    const QList<Trip> trips = EfaParse::trips(fixture(QStringLiteral("trips.json")));
    // A trip of one-point legs and one without a start time are dropped; equal departures
    // keep the planner's order.
    QCOMPARE(trips.size(), 3);
    QCOMPARE(trips[0].legs.constFirst().line, QStringLiteral("5A"));
    QCOMPARE(trips[1].legs.constFirst().line, QStringLiteral("11A"));
    QCOMPARE(trips[2].legs.constFirst().kind, LineKind::walk);
    QCOMPARE(trips[0].departure(), at(8, 10));
    QCOMPARE(trips[1].departure(), at(8, 10));
    QCOMPARE(trips[2].departure(), at(8, 20));
    QCOMPARE(trips[2].arrival(), at(8, 35));
    // The number of interchanges isn't the number of rides less one: this trip is a walk followed
    // by a single tram and still has 1.
    QCOMPARE(trips[2].interchanges, 1);
    QCOMPARE(trips[1].interchanges, 0);
    // The one-point leg of the 11A trip is dropped, the trip kept.
    QCOMPARE(trips[1].legs.size(), 1);
    // The leg that survives must be the 11A itself, so its direction is checked as well as the
    // number of legs.
    QCOMPARE(trips[1].legs[0].towards, QStringLiteral("Heiligenstadt"));

    // A single stop of a sequence is replaced by the two end points.
    const TripLeg& bus = trips[0].legs[0];
    QCOMPARE(bus.kind, LineKind::bus);
    QCOMPARE(bus.towards, QStringLiteral("Nordwestbahnstraße"));
    QCOMPARE(bus.minutes, 8);
    // One stop can't describe a ride, so the list is rebuilt from origin and destination. The
    // second stop therefore has the leg's arrival, 08:18, eight minutes after the start at 08:10.
    QCOMPARE(bus.stops.size(), 2);
    QCOMPARE(bus.stops[0].name, QStringLiteral("Am Tabor"));
    QCOMPARE(bus.stops[1].name, QStringLiteral("Nordwestbahnstraße"));
    QCOMPARE(bus.stops[1].planned, at(8, 18));
}

void TestEfaParse::tripLegDetails() {
    const QList<Trip> trips = EfaParse::trips(fixture(QStringLiteral("trips.json")));
    const Trip& trip = trips[2];
    QCOMPARE(trip.legs.size(), 2);

    // A walk has no line, yet it has two stops, its start and its end, so code that goes through a
    // leg's stops needs no special case for it. A leg without a drawn path has an empty list.
    const TripLeg& walk = trip.legs[0];
    QCOMPARE(walk.kind, LineKind::walk);
    QCOMPARE(walk.line, QString());
    QCOMPARE(walk.minutes, 4);
    QCOMPARE(walk.stops.size(), 2);
    QCOMPARE(walk.origin.name, QStringLiteral("Praterstern"));
    QVERIFY(walk.path.isEmpty());

    const TripLeg& tram = trip.legs[1];
    QCOMPARE(tram.kind, LineKind::tram);
    QCOMPARE(tram.line, QStringLiteral("2"));
    QCOMPARE(tram.towards, QStringLiteral("Friedrich-Engels-Platz"));
    // The planner's own count wins over the times. The tram leaves live at 08:27 and the trip ends
    // at 08:35, so counting from the times shown would give 8.
    QCOMPARE(tram.minutes, 9);
    QCOMPARE(tram.origin.name, QStringLiteral("Praterstern"));
    QCOMPARE(tram.origin.diva, std::optional<int>(60201040));
    QCOMPARE(tram.origin.platform, QStringLiteral("2"));
    QCOMPARE(tram.origin.planned, at(8, 26));
    // Live and planned times are kept side by side. The destination has no live time, and its
    // field below stays invalid instead of repeating the planned one, so isValid() tells whether
    // live data exists.
    QCOMPARE(tram.origin.real, at(8, 27));
    QCOMPARE(tram.origin.position, std::optional<LatLon>(LatLon{48.2186, 16.3916}));
    QCOMPARE(tram.destination.name, QStringLiteral("Taborstraße"));
    QCOMPARE(tram.destination.diva, std::nullopt);
    QCOMPARE(tram.destination.platform, QString());
    QVERIFY(!tram.destination.real.isValid());

    QCOMPARE(tram.stops.size(), 3);
    // The exception of stripCity shows here in a real stop list: this name keeps its city. A stop
    // without a usable id stays in the list with no diva.
    QCOMPARE(tram.stops[1].name, QStringLiteral("Wien Mitte-Landstraße"));
    QCOMPARE(tram.stops[1].diva, std::nullopt);
    QCOMPARE(tram.stops[1].planned, at(8, 30));

    // Hints and infos in order of first appearance, empty ones dropped.
    QCOMPARE(tram.notes, (QStringList{QStringLiteral("Niederflurstraßenbahn"), QStringLiteral("Umleitung"),
                                      QStringLiteral("Aufzug außer Betrieb")}));
    // Unreadable pieces and a zero latitude leave the path.
    QCOMPARE(tram.path, (QList<LatLon>{{48.2186, 16.3916}, {48.221, 16.385}, {48.22, 16.38}}));

    // A long list keeps the same rule: 30 distinct notes, each sent three times.
    QJsonArray hints;
    QStringList distinct;
    // As 7 and 30 share no factor, i * 7 % 30 takes all 30 values before it repeats. Where i is a
    // multiple of 11 the text is blank: "Hinweis 0" is blank at i = 0 and first appears at i = 30,
    // after 27 others. So the order must follow the first readable appearance and not the first
    // position.
    for (int i = 0; i < 90; ++i) {
        const QString note = QStringLiteral("Hinweis %1").arg((i * 7) % 30);
        hints.append(QJsonObject{{"content", i % 11 == 0 ? QStringLiteral(" ") : note}});
        if (i % 11 != 0 && !distinct.contains(note)) distinct.append(note);
    }
    // Both ends use the same point, so the leg has a start time and two points. With fewer points
    // it would be dropped, and with it the notes under test.
    const QJsonObject point{{"name", "P"}, {"dateTime", QJsonObject{{"date", "01.03.2024"}, {"time", "08:10"}}}};
    const auto parsed = EfaParse::trip(QJsonObject{{"legs", QJsonArray{QJsonObject{
                                                         {"points", QJsonArray{point, point}},
                                                         {"hints", QJsonObject{{"hint", hints}}}}}}});
    QVERIFY(parsed);
    QCOMPARE(parsed->legs[0].notes, distinct);
}

// Trips listed as [{"trip": {…}}, …], and legs, points, hints and infos wrapped one by one;
// legs without their minutes, a walk between two stations, platforms only in "ref".
void TestEfaParse::tripsOfItemWrappedShapes() {
    // Wrapping each item by itself must give the same result as a plain list, so these checks go
    // down to stops, platforms and notes instead of stopping at the number of trips.
    const QList<Trip> trips = EfaParse::trips(fixture(QStringLiteral("trips-wrapped-items.json")));
    QCOMPARE(trips.size(), 2);

    // Sorted by departure: the 49 at 08:05 before the 71 at 08:10.
    const Trip& bus = trips[0];
    QCOMPARE(bus.legs.size(), 1);
    const TripLeg& tram49 = bus.legs[0];
    QCOMPARE(tram49.line, QStringLiteral("49"));
    // Legs in this answer come without their count, so the minutes are worked out from the times
    // at both ends.
    QCOMPARE(tram49.minutes, 12);
    QCOMPARE(tram49.origin.platform, QStringLiteral("49-H"));  // platformName before "ref"
    QCOMPARE(tram49.destination.platform, QStringLiteral("49-H"));
    QCOMPARE(tram49.stops.constLast().platform, QStringLiteral("49-H"));

    const Trip& trip = trips[1];
    QCOMPARE(trip.interchanges, 1);
    // The 19 minutes from 08:10 to 08:29 are made up of 6 in the tram, 4 on foot, 3 of waiting and
    // 6 in the metro.
    QCOMPARE(trip.departure(), at(8, 10));
    QCOMPARE(trip.arrival(), at(8, 29));
    QCOMPARE(trip.legs.size(), 3);

    const TripLeg& tram = trip.legs[0];
    QCOMPARE(tram.kind, LineKind::tram);
    QCOMPARE(tram.line, QStringLiteral("71"));
    QCOMPARE(tram.towards, QStringLiteral("Börse"));
    QCOMPARE(tram.minutes, 6);
    QCOMPARE(tram.origin.name, QStringLiteral("Schwarzenbergplatz"));
    QCOMPARE(tram.origin.platform, QStringLiteral("71-R"));
    QCOMPARE(tram.origin.position, std::optional<LatLon>(LatLon{48.20153, 16.37431}));
    QCOMPARE(tram.destination.name, QStringLiteral("Dr.-Karl-Renner-Ring"));
    QCOMPARE(tram.destination.platform, QStringLiteral("71-R"));
    QCOMPARE(tram.stops.size(), 3);
    // The stops of the sequence name their platform in "ref" alone, and the one in the middle has
    // to find it there too, not just the two ends.
    for (const TripStop& stop : tram.stops) QCOMPARE(stop.platform, QStringLiteral("71-R"));
    QCOMPARE(tram.stops[1].planned, at(8, 12));
    QCOMPARE(tram.stops[1].position, std::nullopt);  // Mercator metres are no position
    QCOMPARE(tram.notes, QStringList{QStringLiteral("Niederflurfahrzeug")});

    const TripLeg& walk = trip.legs[1];
    QCOMPARE(walk.kind, LineKind::walk);
    QCOMPARE(walk.line, QString());
    QCOMPARE(walk.minutes, 4);
    // Both ends of the walk keep their own station and platform: it starts where the tram stops
    // and ends where the metro leaves. Mixing up the ends would send a traveller to the wrong
    // platform.
    QCOMPARE(walk.origin.diva, std::optional<int>(60200994));
    QCOMPARE(walk.destination.diva, std::optional<int>(60201430));
    QCOMPARE(walk.origin.platform, QStringLiteral("71-R"));
    QCOMPARE(walk.destination.platform, QStringLiteral("U3-R"));

    // Live times at both ends: the minutes as the trip shows them (08:23 to 08:29).
    const TripLeg& metro = trip.legs[2];
    QCOMPARE(metro.line, QStringLiteral("U3"));
    QCOMPARE(metro.minutes, 6);
    QCOMPARE(metro.origin.platform, QStringLiteral("U3-R"));  // an empty platformName counts as none
    QCOMPARE(metro.destination.platform, QStringLiteral("2"));
    QCOMPARE(metro.stops.size(), 2);
    QCOMPARE(metro.stops[0].platform, QStringLiteral("U3-R"));
    QCOMPARE(metro.notes, QStringList{QStringLiteral("Aufzug Westbahnhof außer Betrieb")});
    // Adds up walking legs only: the tram and the metro, 6 minutes each, don't count.
    QCOMPARE(trip.walkMinutes(), 4);
}

// A leg without "timeMinute" (or with one that is no number) takes its minutes from its end
// points' times as the trip shows them: live where the leg has live times, else the timetable.
void TestEfaParse::legMinutesWithoutTheirCount_data() {
    // The text is spliced in front of "points", so it has to end with a comma or be empty.
    QTest::addColumn<QByteArray>("extra");  // members added to the leg
    QTest::addColumn<QString>("from");      // "planned" or "planned/real", as hh:mm
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("minutes");
    QTest::newRow("given") << QByteArray(R"("timeMinute":"9",)") << "08:10" << "08:16" << 9;
    // A zero is a count like any other. Treating it as missing would give the 6 minutes of the
    // timetable.
    QTest::newRow("given as 0") << QByteArray(R"("timeMinute":0,)") << "08:10" << "08:16" << 0;
    QTest::newRow("timetable") << QByteArray() << "08:10" << "08:16" << 6;
    QTest::newRow("null") << QByteArray(R"("timeMinute":null,)") << "08:10" << "08:16" << 6;
    QTest::newRow("no number") << QByteArray(R"("timeMinute":"x",)") << "08:10" << "08:16" << 6;
    // Both live times count: 08:12 to 08:19 is 7. With a live start alone, the next row mixes the
    // two kinds, 08:11 live to 08:16 planned, and gets 5.
    QTest::newRow("live at both ends") << QByteArray() << "08:10/08:12" << "08:16/08:19" << 7;
    QTest::newRow("live at the start") << QByteArray() << "08:10/08:11" << "08:16" << 5;
    // A mode with realtime "0" makes the live times void, so 08:10 to 08:16 counts, 6 minutes, and
    // not 08:12 to 08:19.
    QTest::newRow("live data switched off")
        << QByteArray(R"("mode":{"type":"4","realtime":"0"},)") << "08:10/08:12" << "08:16/08:19" << 6;
    // From 08:20 live to 08:16 planned would be -4 minutes. A negative span is not shown; the
    // timetable's 6 take its place.
    QTest::newRow("live times running backwards") << QByteArray() << "08:10/08:20" << "08:16" << 6;
    // The "+" puts the arrival on the next day, so 23:58 to 00:03 is 5 minutes. Clock times alone
    // would run backwards here. Without an arrival there is no span, and the last row expects 0.
    QTest::newRow("over midnight") << QByteArray() << "23:58" << "00:03+" << 5;
    QTest::newRow("no arrival time") << QByteArray() << "08:10" << "" << 0;
}

void TestEfaParse::legMinutesWithoutTheirCount() {
    QFETCH(QByteArray, extra);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, minutes);
    // Turns the table's short form into a point: "08:10/08:12" is planned and live, and a trailing
    // "+" moves both to 2 March. An empty text has no parts, which leaves dateTime an empty
    // object, that is, a point without a time.
    const auto point = [](QString times) {
        QJsonObject dateTime;
        const bool nextDay = times.endsWith(u'+');
        if (nextDay) times.chop(1);
        const QStringList parts = times.split(u'/', Qt::SkipEmptyParts);
        const QString day = nextDay ? QStringLiteral("02.03.2024") : QStringLiteral("01.03.2024");
        if (parts.size() >= 1) dateTime = {{"date", day}, {"time", parts[0]}};
        if (parts.size() >= 2) {
            dateTime.insert("rtDate", day);
            dateTime.insert("rtTime", parts[1]);
        }
        return QJsonDocument(QJsonObject{{"name", "P"}, {"dateTime", dateTime}}).toJson(QJsonDocument::Compact);
    };
    // The leg under test sits between two complete ones. They give the trip a start and an end
    // whatever the row leaves out, and a reader that took the times of the whole trip or of a
    // neighbour would get a different number.
    const QByteArray answer = R"({"trips":[{"legs":[{"mode":{"type":"4"},"points":[)" + point(QStringLiteral("08:00")) +
                              "," + point(QStringLiteral("08:05")) + R"(]},{)" + extra + R"("points":[)" + point(from) +
                              "," + point(to) + R"(]},{"mode":{"type":"4"},"points":[)" + point(QStringLiteral("23:59+")) +
                              "," + point(QStringLiteral("23:59+")) + "]}]}]}";
    // The answer is glued together from texts, so the parse error is checked here. parse() would
    // hide a misplaced comma behind an empty object.
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(answer, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QList<Trip> trips = EfaParse::trips(json);
    QCOMPARE(trips.size(), 1);
    // All three legs must be there before index 1 is used; if one had been dropped, the index
    // would point at a neighbour.
    QCOMPARE(trips[0].legs.size(), 3);
    QCOMPARE(trips[0].legs[1].minutes, minutes);
}

// The departure board's entries, the stop finder's hits and a run's stop sequences may be
// wrapped item by item too.
void TestEfaParse::otherListsOfWrappedItems() {
    const QJsonObject time{{"year", "2024"}, {"month", "3"}, {"day", "1"}, {"hour", "8"}, {"minute", "10"}};
    // Here both the entry and the stops before it are wrapped item by item, and the stop's id,
    // platform and time are found only in its "ref".
    const QJsonObject entry{{"servingLine", QJsonObject{{"number", "13A"}, {"motType", "5"}, {"direction", "Skodagasse"}}},
                            {"dateTime", time},
                            {"prevStopSeq", QJsonArray{QJsonObject{{"stopSeq", QJsonObject{{"name", "Wien Kliebergasse"},
                                                                   {"ref", QJsonObject{{"id", "60200700"},
                                                                                       {"platform", "13A-H"},
                                                                                       {"depDateTime", "20240301 08:05"}}}}}}}}};
    const QJsonObject board{{"departureList", QJsonArray{QJsonObject{{"departure", entry}}}}};
    const QList<Departure> departures = EfaParse::departures(board);
    QCOMPARE(departures.size(), 1);
    QCOMPARE(departures[0].line, QStringLiteral("13A"));
    QCOMPARE(departures[0].planned, at(8, 10));
    const auto run = EfaParse::journey(board, 60200123, QStringLiteral("13A"), at(8, 10), QStringLiteral("Skodagasse"));
    QVERIFY(run);
    // The run has one stop from prevStopSeq plus the asked station itself, which the entry doesn't
    // list as a stop. The name of the earlier stop loses its city, as in stripCity.
    QCOMPARE(run->stops.size(), 2);
    QCOMPARE(run->stops[0].name, QStringLiteral("Kliebergasse"));
    QCOMPARE(run->stops[0].departure, at(8, 5));
    QCOMPARE(run->stops[0].platform, QStringLiteral("13A-H"));  // named only in its reference

    const QJsonObject hit{{"name", "Wien, Karlsplatz"}, {"type", "stop"},
                          {"ref", QJsonObject{{"id", "60200657"}, {"coords", "16.36895,48.20096"}}}};
    // The hit is wrapped twice, in "points" and then in "point". points() must hand back the inner
    // object, or toPlace would find neither name nor id.
    const QJsonObject finder{{"stopFinder", QJsonObject{{"points", QJsonArray{QJsonObject{{"point", hit}}}}}}};
    const QList<QJsonObject> hits = EfaParse::points(finder);
    QCOMPARE(hits.size(), 1);
    QCOMPARE(EfaParse::toPlace(hits[0]).diva(), std::optional<int>(60200657));
}

// Long paths mostly of one layout, with pieces of other layouts and broken pieces among them:
// every piece reads as its two numbers do, wherever the break and however long the run.
void TestEfaParse::drawnPathsReadLikeTheirNumbers() {
    QStringList pieces;
    // Makes repeatable numbers without a random source. The first digit is 1 to 9, then come 12
    // padded ones, 13 in total. For i = 1000 the digits are 9000104729000, so whole 2 and decimals
    // 5 give 90.00104, which is a valid longitude but no latitude. Asking for 15 decimals yields
    // the 11 that are left.
    const auto number = [](int i, int whole, int decimals, bool negative) {
        QString digits = QString::number(1 + (i * 7919) % 9) + QString::number(i * 104729).rightJustified(12, u'0');
        QString text = digits.left(whole);
        if (decimals > 0) text += u'.' + digits.mid(whole, decimals);
        return negative ? u'-' + text : text;
    };
    for (int i = 0; i < 3000; ++i) {
        const int run = i / 150;  // a layout holds for 150 pieces; every other one is the usual
        // Run 0 has the usual form of two whole digits and five decimals on both sides. Run 1 has
        // five decimals and then one whole digit with four; run 3 has a negative number with one
        // whole digit, then two whole digits with one decimal.
        QString piece = run % 2 == 0 ? number(i, 2, 5, false) + u',' + number(i + 1, 2, 5, false)
                                     : number(i, 1 + run % 3, (run * 5) % 10, run % 4 == 3) + u',' +
                                           number(i + 1, 1 + (run / 3) % 2, 1 + (run * 3) % 9, run % 5 == 4);
        // The odd character moves one place further with each hit: i = 5 replaces the first
        // character by "x", i = 42 the second by a dot. The steps below build on each other in
        // order: the exponent is added to whatever stands there, while the two that assign a new
        // piece discard earlier changes.
        if (i % 37 == 5) piece[(i / 37) % piece.size()] = QChar(u"x.,-/:\u00e4"[(i / 37) % 7]);
        if (i % 53 == 7) piece = number(i, 2, 15, false) + u',' + number(i, 2, 3, false);  // too many digits
        if (i % 61 == 9) piece += QStringLiteral("e1");
        if (i % 97 == 11) piece = number(i, 2, 5, false) + QStringLiteral(",00.00000");  // usual layout, zero latitude
        pieces.append(piece);
    }
    pieces.append(QStringLiteral("16.5,0"));
    pieces.append(QStringLiteral("16.12345,48.12345"));  // the last piece, without a blank after it
    QList<LatLon> expected;
    // The reference rule: exactly two parts, both numbers, latitude not zero and both within
    // range. A piece with an extra comma splits into three and is left out. An exponent is valid,
    // so "1.5e1" is 15 here and has to be 15 in each reader.
    for (const QString& piece : pieces) {
        const QStringList xy = piece.split(u',');
        bool okX = false, okY = false;
        const double x = xy.size() == 2 ? xy[0].toDouble(&okX) : 0, y = xy.size() == 2 ? xy[1].toDouble(&okY) : 0;
        if (okX && okY && y != 0 && std::abs(y) <= 90 && std::abs(x) <= 180) expected.append(LatLon{y, x});
    }
    // If nearly all pieces were refused, the comparison below would prove little. This makes sure
    // that plenty of points are left to compare.
    QVERIFY(expected.size() > 1000);
    // With each reader the processor has.
    using EfaParse::PathReader;
    // The choice of reader is global. The guard puts it back also when a check returns early,
    // since otherwise the tests after this one would run with whichever reader was set last.
    const auto restore = qScopeGuard([] { EfaParse::usePathReader(PathReader::Fastest); });
    for (const PathReader reader : {PathReader::Fastest, PathReader::Ssse3, PathReader::Base})
    for (const QString& blank : {QStringLiteral(" "), QStringLiteral("  ")}) {
        // Set inside the blank loop, so each combination of reader and separator is read anew. Two
        // blanks in a row must not count as an empty piece or end the path.
        EfaParse::usePathReader(reader);
        const QJsonObject point{{"name", "P"}, {"dateTime", QJsonObject{{"date", "01.03.2024"}, {"time", "08:10"}}}};
        const QJsonObject trip{{"legs", QJsonArray{QJsonObject{{"mode", QJsonObject{{"code", 4}, {"number", "D"}}},
                                                               {"points", QJsonArray{point, point}},
                                                               {"path", pieces.join(blank)}}}}};
        // The trip is written out and parsed again, so the path reaches the reader as a string
        // read from JSON bytes, as in a real answer.
        const auto parsed = EfaParse::trip(parse(QJsonDocument(trip).toJson()));
        QVERIFY(parsed);
        const QList<LatLon>& path = parsed->legs[0].path;
        // The sizes have to agree first, as the loop indexes both lists with one counter.
        QCOMPARE(path.size(), expected.size());
        for (qsizetype i = 0; i < path.size(); ++i) {
            if (path[i] == expected[i]) continue;
            // Seventeen significant digits tell any two doubles apart, so a difference in the last
            // bit is visible in the message.
            QFAIL(qPrintable(QStringLiteral("point %1: %2,%3 instead of %4,%5")
                                 .arg(i)
                                 .arg(path[i].lon, 0, 'g', 17)
                                 .arg(path[i].lat, 0, 'g', 17)
                                 .arg(expected[i].lon, 0, 'g', 17)
                                 .arg(expected[i].lat, 0, 'g', 17)));
        }
    }
}

void TestEfaParse::sequenceStopDelays_data() {
    QTest::addColumn<QJsonObject>("ref");
    QTest::addColumn<QDateTime>("planned");
    QTest::addColumn<QDateTime>("real");
    const QString dep = QStringLiteral("20240301 08:05");
    // The live time is the planned one plus the delay in minutes: 08:05 and 3 give 08:08. The
    // delay may be a number or a text, with or without a plus sign.
    QTest::newRow("3 late") << QJsonObject{{"depDateTime", dep}, {"depDelay", 3}} << at(8, 5) << at(8, 8);
    QTest::newRow("3 as text") << QJsonObject{{"depDateTime", dep}, {"depDelay", "3"}} << at(8, 5) << at(8, 8);
    QTest::newRow("arrival delay") << QJsonObject{{"arrDateTime", dep}, {"arrDelay", 2}} << at(8, 5) << at(8, 7);
    // A delay of 0 gives no live time, and neither does a negative one or the implausible 600. The
    // planned time is kept in these cases.
    QTest::newRow("on time") << QJsonObject{{"depDateTime", dep}, {"depDelay", 0}} << at(8, 5) << QDateTime();
    QTest::newRow("600") << QJsonObject{{"depDateTime", dep}, {"depDelay", 600}} << at(8, 5) << QDateTime();
    QTest::newRow("early") << QJsonObject{{"depDateTime", dep}, {"depDelay", -2}} << at(8, 5) << QDateTime();
    QTest::newRow("no time") << QJsonObject{{"depDelay", 3}} << QDateTime() << QDateTime();
    QTest::newRow("signed delay text") << QJsonObject{{"depDateTime", dep}, {"depDelay", "+3"}} << at(8, 5) << at(8, 8);
    QTest::newRow("empty time text") << QJsonObject{{"depDateTime", ""}, {"depDelay", 3}} << QDateTime() << QDateTime();
    // The departure time is cut and can't be read, so the arrival time stands in for it, but the
    // delay still comes from depDelay: 08:05 plus 1 is 08:06.
    QTest::newRow("cut departure, arrival read")
        << QJsonObject{{"depDateTime", "20240301 08"}, {"arrDateTime", dep}, {"depDelay", "1"}} << at(8, 5) << at(8, 6);
    // The delayed time is the planned instant plus the delay, also where the wall clock jumps.
    const auto plus = [](QDate date, QTime time, int minutes) {
        // addSecs moves along real time, not along the clock face, which is what makes the rows
        // about clock changes meaningful.
        return QDateTime(date, time).addSecs(qint64(minutes) * 60);
    };
    const auto edge = [&](const char* name, const char* planned, QDate date, QTime time, int delay) {
        QTest::newRow(name) << QJsonObject{{"depDateTime", planned}, {"depDelay", delay}} << QDateTime(date, time)
                            << plus(date, time, delay);
    };
    // 2024 is a leap year, so 23:58 on 29 February plus 5 is 00:03 on 1 March. In the next row
    // 23:30 plus 45 ends at 00:15 in 2025.
    edge("over midnight", "20240229 23:58", QDate(2024, 2, 29), QTime(23, 58), 5);
    edge("over new year", "20241231 23:30", QDate(2024, 12, 31), QTime(23, 30), 45);
    // In a Central European zone the clock jumps from 02:00 to 03:00 that night, so 01:58 plus 5
    // minutes reads 03:03. In a zone without the jump the expectation follows that zone, as it is
    // computed and not written down.
    edge("into summer time", "20240331 01:58", QDate(2024, 3, 31), QTime(1, 58), 5);
    edge("out of summer time", "20241027 02:58", QDate(2024, 10, 27), QTime(2, 58), 5);
    // In a Central European zone 180 minutes after 00:30 is 02:30, because one hour runs twice.
    // Adding to the clock face would give 03:30.
    edge("long before the change", "20241027 00:30", QDate(2024, 10, 27), QTime(0, 30), 180);
}

void TestEfaParse::sequenceStopDelays() {
    QFETCH(QJsonObject, ref);
    QFETCH(QDateTime, planned);
    QFETCH(QDateTime, real);
    // The lambda is called on the spot, which leaves one point at 08:10 for both ends. The
    // sequence has two stops because a single one would be replaced by the end points. Its stops
    // are named differently from the points, and the row "no time" expects A to stay untimed even
    // though the leg starts at 08:10.
    const QJsonObject point = [](int minute) {
        return QJsonObject{{"name", "P"}, {"dateTime", QJsonObject{{"date", "01.03.2024"},
                                                                    {"time", QStringLiteral("08:%1").arg(minute)}}}};
    }(10);
    const QJsonObject trip{{"legs", QJsonArray{QJsonObject{
                                        {"mode", QJsonObject{{"code", 4}, {"number", "D"}}},
                                        {"points", QJsonArray{point, point}},
                                        {"stopSeq", QJsonArray{QJsonObject{{"name", "A"}, {"ref", ref}},
                                                               QJsonObject{{"name", "B"}}}}}}}};
    const auto parsed = EfaParse::trip(trip);
    QVERIFY(parsed);
    const TripStop& stop = parsed->legs[0].stops[0];
    QCOMPARE(stop.planned, planned);
    QCOMPARE(stop.real, real);
}

// Ids and positions written as texts, plain or not: an id of eight digits, a position with a
// blank after its comma, a number where a text is expected.
void TestEfaParse::sequenceStopTexts() {
    const QJsonObject point{{"name", "P"}, {"dateTime", QJsonObject{{"date", "01.03.2024"}, {"time", "08:10"}}}};
    const auto stop = [](const QJsonValue& id, const QJsonValue& coords) {
        return QJsonObject{{"name", "S"}, {"ref", QJsonObject{{"id", id}, {"coords", coords}}}};
    };
    // Five stops, checked by index below. The second id has the right length but ends in a letter,
    // and its position has a blank after the comma; the fourth has a short id and a bare number
    // for a position. A bad id doesn't spoil a good position in the same "ref".
    const QJsonObject trip{{"legs", QJsonArray{QJsonObject{
                                        {"points", QJsonArray{point, point}},
                                        {"stopSeq", QJsonArray{stop("60201040", "16.3916,48.2186"),
                                                               stop("6020104x", "16.3916, 48.2186"),
                                                               stop(60201041, "x"), stop("60201", 16.39),
                                                               stop("60201040ä", "16.3916,48.2186ä")}}}}}};
    const auto parsed = EfaParse::trip(trip);
    QVERIFY(parsed);
    const QList<TripStop>& stops = parsed->legs[0].stops;
    QCOMPARE(stops.size(), 5);
    QCOMPARE(stops[0].diva, std::optional<int>(60201040));
    QCOMPARE(stops[1].diva, std::nullopt);
    QCOMPARE(stops[2].diva, std::optional<int>(60201041));
    QCOMPARE(stops[3].diva, std::nullopt);
    for (int i : {0, 1}) {
        // Checked before the values are used, since reading an empty optional is undefined.
        QVERIFY(stops[i].position);
        QCOMPARE(stops[i].position->lat, 48.2186);
        QCOMPARE(stops[i].position->lon, 16.3916);
    }
    QVERIFY(!stops[2].position && !stops[3].position);
    // Texts with other letters are read as texts, and are neither id nor position.
    QCOMPARE(stops[4].diva, std::nullopt);
    QVERIFY(!stops[4].position);
}

void TestEfaParse::unknownPlaces_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("failure");
    const QString start = QStringLiteral("Start nicht gefunden.");
    const QString target = QStringLiteral("Ziel nicht gefunden.");
    // The origin's -8010 does not count as unknown, so the destination decides. There the entry
    // named "x" is skipped, and the code may be a number as well as a text.
    QTest::newRow("destination unknown")
        << QByteArray(R"({"origin":{"message":[{"name":"code","value":"-8010"}]},
                          "destination":{"message":[{"name":"x","value":"-1"},{"name":"code","value":-8001}]}})")
        << target;
    // Both places are unknown, and the start is reported. Its message is a single object instead
    // of a list, which has to be read the same way.
    QTest::newRow("origin checked first")
        << QByteArray(R"({"origin":{"message":{"name":"code","value":"-8001"}},
                          "destination":{"message":[{"name":"code","value":"-8001"}]}})")
        << start;
    // An answer without trips is accepted as empty when it has a code that doesn't mean an unknown
    // place. With no code at all, as in the row "nothing at all", it is an unexpected answer.
    QTest::newRow("only -8011") << QByteArray(R"({"origin":{"message":[{"name":"code","value":"-8011"}]}})")
                                << QStringLiteral("ok");
    QTest::newRow("first code only")
        << QByteArray(R"({"origin":{"message":[{"name":"code","value":"0"},{"name":"code","value":"-1"}]}})")
        << QStringLiteral("ok");
    QTest::newRow("positive codes") << QByteArray(R"({"trips":[],"destination":{"message":[{"name":"code","value":"8001"}]}})")
                                    << QStringLiteral("ok");
    // Once a trips member is present, its content decides: the trip has no legs, so the answer is
    // unexpected, although the origin's code -1 would otherwise name the start.
    QTest::newRow("trips present, none readable")
        << QByteArray(R"({"trips":{"trip":{"legs":[]}},"origin":{"message":[{"name":"code","value":"-1"}]}})")
        << QStringLiteral("Unerwartete Antwort vom Server.");
    QTest::newRow("nothing at all") << QByteArray("{}") << QStringLiteral("Unerwartete Antwort vom Server.");
    QTest::newRow("answer of the real shape") << Fixtures::read(QStringLiteral("efa/trip-unknown-origin.json")) << start;
}

void TestEfaParse::unknownPlaces() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, failure);
    QList<Trip> trips;
    // The assignment is inside the lambda, so a throw leaves the list empty. The rows that end in
    // "ok" must give an empty list too: they succeed without finding a trip.
    QCOMPARE(failureOf([&] { trips = EfaParse::trips(parse(answer)); }), failure);
    QVERIFY(trips.isEmpty());
    if (failure == u"Start nicht gefunden." || failure == u"Ziel nicht gefunden.") {
        // The same answer is read again under the other language, which shows that the text
        // follows the language in use. cleanup() restores German before the next row.
        useLanguage(QStringLiteral("en"));
        const QString english = failureOf([&] { EfaParse::trips(parse(answer)); });
        QVERIFY(english == u"Start not found." || english == u"Destination not found.");
    }
}

void TestEfaParse::malformedTripsFail() {
    const QString unexpected = QStringLiteral("Unerwartete Antwort vom Server.");
    const QByteArray points = R"("points":[{"name":"A","dateTime":{"date":"01.03.2024","time":"08:00"}},
                                         {"name":"B","dateTime":{"date":"01.03.2024","time":"08:10"}}])";
    // One trip with one leg, whose members are given as text without the outer braces.
    const auto tripWith = [&](const QByteArray& leg) {
        return parse(R"({"trips":[{"legs":[{)" + leg + "}]}]}");
    };
    // A member of the wrong type fails the answer: here a text for the mode, then a number for
    // "ref", then a minute that is no number. A member that is absent does not, as the last check
    // shows with the same points and no mode.
    QCOMPARE(failureOf([&] { EfaParse::trips(tripWith(R"("mode":"bus",)" + points)); }), unexpected);
    QCOMPARE(failureOf([&] { EfaParse::trips(tripWith(R"("mode":{},"points":[{"ref":7},{}])")); }), unexpected);
    QCOMPARE(failureOf([&] {
                 EfaParse::trips(tripWith(R"("points":[{"dateTime":{"date":"1.3.2024","time":"8:x"}},{}])"));
             }),
             unexpected);
    // Missing pieces are only missing: no mode, no stop sequence, no notes.
    QCOMPARE(EfaParse::trips(tripWith(points)).size(), 1);
}

// An answer without the member that holds its list, or with a list member that is no list,
// is the wrong shape for every reader; a list that is really empty (null, as the planner
// writes it, or []) reads as none.
void TestEfaParse::wrongShapesFailTheAnswer_data() {
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    // A complete leg, closing brace included. Rows that add a member cut that brace with
    // chopped(1) and write it again after the addition.
    const QByteArray leg = R"({"points":[{"name":"A","dateTime":{"date":"01.03.2024","time":"08:00"}},
                                          {"name":"B","dateTime":{"date":"01.03.2024","time":"08:10"}}]})";
    QTest::newRow("trips: empty object") << "trips" << QByteArray("{}") << true;
    QTest::newRow("trips: a text") << "trips" << QByteArray(R"({"trips":"x"})") << true;
    QTest::newRow("trips: wrapped text") << "trips" << QByteArray(R"({"trips":{"trip":"x"}})") << true;
    QTest::newRow("trips: legs a number") << "trips" << QByteArray(R"({"trips":[{"legs":3}]})") << true;
    QTest::newRow("trips: points a text") << "trips" << QByteArray(R"({"trips":[{"legs":[{"points":"x"}]}]})") << true;
    QTest::newRow("trips: stop sequence a text")
        << "trips" << R"({"trips":[{"legs":[)" + leg.chopped(1) + R"(,"stopSeq":"x"}]}]})" << true;
    QTest::newRow("trips: null") << "trips" << QByteArray(R"({"trips":null})") << false;
    QTest::newRow("trips: none") << "trips" << QByteArray(R"({"trips":[]})") << false;
    // A list with entries of which none can be read is a failure, unlike the empty list above.
    // Otherwise a changed format would look like "no connections" to the user.
    QTest::newRow("trips: none an object") << "trips" << QByteArray(R"({"trips":[0]})") << true;
    QTest::newRow("trips: none readable") << "trips" << QByteArray(R"({"trips":{"trip":[{"legs":[1]},2]}})") << true;
    QTest::newRow("trips: items wrapping texts") << "trips" << QByteArray(R"({"trips":[{"trip":"x"},{"trip":1}]})") << true;
    QTest::newRow("trips: a wrapped leg's points a text")
        << "trips" << QByteArray(R"({"trips":[{"trip":{"legs":[{"leg":{"points":"x"}}]}}]})") << true;
    // Notes are an extra, so a text in their place is ignored and the trip is still read. This is
    // the one row that expects a result of 1 without a failure.
    QTest::newRow("trips: notes a text are no list, only notes")
        << "trips" << R"({"trips":[{"legs":[)" + leg.chopped(1) + R"(,"hints":"x"}]}]})" << false;
    QTest::newRow("departures: empty object") << "departures" << QByteArray("{}") << true;
    QTest::newRow("departures: a text") << "departures" << QByteArray(R"({"departureList":"x"})") << true;
    QTest::newRow("departures: wrapped number") << "departures" << QByteArray(R"({"departureList":{"departure":1}})") << true;
    QTest::newRow("departures: null") << "departures" << QByteArray(R"({"departureList":null})") << false;
    QTest::newRow("departures: none an object") << "departures" << QByteArray(R"({"departureList":["x"]})") << true;
    // The entry is an object but has no time and is dropped. As nothing else is left, the board
    // counts as unreadable.
    QTest::newRow("departures: none with a time")
        << "departures" << QByteArray(R"({"departureList":[{"servingLine":{"number":"2"}}]})") << true;
    QTest::newRow("departures: []") << "departures" << QByteArray(R"({"departureList":[]})") << false;
    QTest::newRow("departures: items wrapping numbers")
        << "departures" << QByteArray(R"({"departureList":[{"departure":1}]})") << true;
    QTest::newRow("run: empty object") << "run" << QByteArray("{}") << true;
    QTest::newRow("run: a text") << "run" << QByteArray(R"({"departureList":"x"})") << true;
    QTest::newRow("run: onward stops a text")
        << "run"
        << QByteArray(R"({"departureList":[{"servingLine":{"number":"2"},"onwardStopSeq":"x",
                          "dateTime":{"year":"2024","month":"3","day":"1","hour":"8","minute":"10"}}]})")
        << true;
    QTest::newRow("run: null") << "run" << QByteArray(R"({"departureList":null})") << false;
    QTest::newRow("run: none an object") << "run" << QByteArray(R"({"departureList":{"departure":[1]}})") << true;
    // For a run, an entry of another line is a valid answer without a match, so no run is returned
    // and nothing fails. Compare the departures row above, where an entry without a time leaves
    // the board unreadable.
    QTest::newRow("run: another line only")
        << "run" << QByteArray(R"({"departureList":[{"servingLine":{"number":"71"}}]})") << false;
    QTest::newRow("places: empty object") << "places" << QByteArray("{}") << true;
    QTest::newRow("places: stop finder a text") << "places" << QByteArray(R"({"stopFinder":"x"})") << true;
    QTest::newRow("places: points a text") << "places" << QByteArray(R"({"stopFinder":{"points":"x"}})") << true;
    QTest::newRow("places: points null") << "places" << QByteArray(R"({"stopFinder":{"points":null}})") << false;
    QTest::newRow("places: none an object") << "places" << QByteArray(R"({"stopFinder":{"points":{"point":[1]}}})") << true;
}

void TestEfaParse::wrongShapesFailTheAnswer() {
    QFETCH(QString, reader);
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    const QJsonObject answer = parse(json);
    // Catches JSON that doesn't parse: it becomes an empty object and would satisfy the rows that
    // expect a failure for the wrong reason. The literal "{}" is the one text allowed to be empty.
    QVERIFY(!answer.isEmpty() || json == "{}");
    // Starts at a value no reader returns. A row whose reader name matches none of the branches
    // keeps -1 and the result "ok", and fails whichever way it was meant.
    qsizetype read = -1;
    const QString failure = failureOf([&] {
        if (reader == "trips") read = EfaParse::trips(answer).size();
        if (reader == "departures") read = EfaParse::departures(answer).size();
        if (reader == "run") read = EfaParse::journey(answer, 1, QStringLiteral("2"), at(8, 10), QString()) ? 1 : 0;
        if (reader == "places") read = EfaParse::points(answer).size();
    });
    if (fails) {
        QCOMPARE(failure, QStringLiteral("Unerwartete Antwort vom Server."));
    } else {
        QCOMPARE(failure, QStringLiteral("ok"));
        // Rows that succeed read nothing, except the one with a text for its hints, which still
        // holds a whole trip.
        QCOMPARE(read, reader == "trips" && json.contains("hints") ? 1 : 0);
    }
}

// A walk, a metro leg whose mode says it has no live data, and a bus with live data, as the
// planner sends them: stop sequences of names and ids only, positions in scaled integers.
void TestEfaParse::realTripAnswer() {
    const QList<Trip> trips = EfaParse::trips(fixture(QStringLiteral("trip-real.json")));
    QCOMPARE(trips.size(), 1);
    const Trip& trip = trips[0];
    QCOMPARE(trip.legs.size(), 3);
    QCOMPARE(trip.departure(), at(8, 21));
    // The trip ends at the live time: the bus is planned for 08:46 and expected at 08:48.
    QCOMPARE(trip.arrival(), at(8, 48));

    const TripLeg& walk = trip.legs[0];
    QCOMPARE(walk.kind, LineKind::walk);
    QCOMPARE(walk.origin.position, std::nullopt);
    QCOMPARE(walk.destination.position, std::nullopt);
    QVERIFY(walk.path.isEmpty());

    const TripLeg& metro = trip.legs[1];
    QCOMPARE(metro.kind, LineKind::metro);
    QCOMPARE(metro.line, QStringLiteral("U1"));
    QCOMPARE(metro.origin.position, std::optional<LatLon>(LatLon{48.2186, 16.3916}));
    QCOMPARE(metro.path.size(), 3);
    // Its rtDate/rtTime are the timetable's: no live times anywhere on the leg.
    QCOMPARE(metro.origin.planned, at(8, 28));
    QVERIFY(!metro.origin.real.isValid());
    QVERIFY(!metro.destination.real.isValid());
    QCOMPARE(metro.stops.size(), 3);
    for (const TripStop& stop : metro.stops) QVERIFY2(!stop.real.isValid(), qPrintable(stop.name));
    // The sequence's ends take time, platform and position from the leg's end points; the
    // stop between stays untimed.
    QCOMPARE(metro.stops[0].planned, at(8, 28));
    QCOMPARE(metro.stops[0].platform, QStringLiteral("1"));
    QCOMPARE(metro.stops[0].position, metro.origin.position);
    QCOMPARE(metro.stops[1].name, QStringLiteral("Nestroyplatz"));
    QVERIFY(!metro.stops[1].planned.isValid());
    QCOMPARE(metro.stops[1].platform, QString());
    QCOMPARE(metro.stops[2].planned, at(8, 35));
    QCOMPARE(metro.stops[2].platform, QStringLiteral("2"));
    // A leg turned into a run keeps its untimed stop in the middle, unlike journey(), which drops
    // such stops. The first stop gets the departure and the last one the arrival.
    const auto metroRun = metro.asJourney();
    QVERIFY(metroRun);
    QCOMPARE(metroRun->stops.size(), 3);
    QCOMPARE(metroRun->stops[0].diva, std::optional<int>(60201040));
    QCOMPARE(metroRun->stops[0].departure, at(8, 28));
    QVERIFY(!metroRun->stops[1].timed());
    QCOMPARE(metroRun->stops[2].diva, std::optional<int>(60201198));
    QCOMPARE(metroRun->stops[2].arrival, at(8, 35));
    QCOMPARE(metroRun->towards, QStringLiteral("Oberlaa"));

    const TripLeg& bus = trip.legs[2];
    // The bus is two minutes late, which shows at the ends and at the timed stop between, 08:43
    // planned and 08:45 live. A stop without a planned time remains in the list but gets no time
    // made up for it.
    QCOMPARE(bus.origin.real, at(8, 42));
    QCOMPARE(bus.stops.size(), 4);
    QCOMPARE(bus.stops[0].planned, at(8, 40));
    QCOMPARE(bus.stops[0].real, at(8, 42));
    QCOMPARE(bus.stops[0].platform, QStringLiteral("3"));
    QCOMPARE(bus.stops[1].planned, at(8, 43));
    QCOMPARE(bus.stops[1].real, at(8, 45));
    QCOMPARE(bus.stops[1].position, std::nullopt);  // Mercator metres
    QVERIFY(!bus.stops[2].planned.isValid());
    QCOMPARE(bus.stops[3].planned, at(8, 46));
    QCOMPARE(bus.stops[3].real, at(8, 48));
    QCOMPARE(bus.stops[3].platform, QString());
    const auto busRun = bus.asJourney();
    QVERIFY(busRun);
    QStringList names;
    for (const JourneyStop& s : busRun->stops) names.append(s.name);
    // The untimed stop has its name here too, and the shorter name before it is not merged with
    // the longer one that begins the same way.
    QCOMPARE(names, (QStringList{"Schwedenplatz", "Rotenturmstraße", "Rotenturmstraße/Fleischmarkt", "Stephansplatz"}));
}

void TestEfaParse::departuresSortedByExpectedTime() {
    const QList<Departure> board = EfaParse::departures(fixture(QStringLiteral("departures.json")));
    QStringList lines;
    for (const Departure& d : board) lines.append(d.line);
    // The entry without dateTime is dropped; line 1 runs late (08:10 → 08:14) and, equal in
    // expected time to the 2, keeps its place before it.
    QCOMPARE(lines, (QStringList{"N25", "U4", "1", "2"}));

    const Departure& n25 = board[0];
    QCOMPARE(n25.kind, LineKind::night);
    QCOMPARE(n25.towards, QStringLiteral("Kagran"));
    QVERIFY(!n25.realtime);
    QVERIFY(!n25.barrierFree);

    const Departure& u4 = board[1];
    QCOMPARE(u4.kind, LineKind::metro);
    QCOMPARE(u4.platform, QString());
    QCOMPARE(u4.planned, at(8, 12));
    QVERIFY(!u4.barrierFree);

    const Departure& tram = board[2];
    QCOMPARE(tram.kind, LineKind::tram);
    QCOMPARE(tram.towards, QStringLiteral("Prater Hauptallee"));
    QCOMPARE(tram.planned, at(8, 10));
    QCOMPARE(tram.real, at(8, 14));
    QVERIFY(tram.realtime);
    QVERIFY(tram.barrierFree);  // a single attribute object
    QCOMPARE(tram.platform, QStringLiteral("1"));
    // These fields have values that the planner's answer gives no reason to change: the planned
    // time is known, the tram isn't reported at the stop and no direction is set.
    QVERIFY(tram.plannedKnown);
    QVERIFY(!tram.atStop);
    QVERIFY(!tram.direction);
}

void TestEfaParse::journeyChoosesTheFittingRun_data() {
    QTest::addColumn<QList<int>>("minutes");   // departures of line 13A at 08:mm (-1: no time)
    QTest::addColumn<QStringList>("directions");
    QTest::addColumn<int>("chosen");           // the minute of the chosen run, -1 for none
    // The right direction contains the asked "Hauptbahnhof" but isn't equal to it, so the
    // comparison has to accept a longer name around the asked one.
    const QString right = QStringLiteral("Wien Hauptbahnhof Ost");
    const QString wrong = QStringLiteral("Skodagasse");
    // Asked at 08:10 towards "Hauptbahnhof".
    QTest::newRow("3 off, right way") << QList<int>{13} << QStringList{right} << 13;
    QTest::newRow("3 off, wrong way") << QList<int>{13} << QStringList{wrong} << -1;
    QTest::newRow("1 off, wrong way") << QList<int>{11} << QStringList{wrong} << 11;
    QTest::newRow("5 off, right way") << QList<int>{15} << QStringList{right} << 15;
    QTest::newRow("6 off, right way") << QList<int>{16} << QStringList{right} << -1;
    QTest::newRow("early counts too") << QList<int>{6} << QStringList{right} << 6;
    // The run at 08:11 is nearer to 08:10 but goes the wrong way, so 08:12 is chosen. In the next
    // row 08:09 and 08:11 are both 1 minute off, and the first in the list wins.
    QTest::newRow("direction beats time") << QList<int>{11, 12} << QStringList{wrong, right} << 12;
    QTest::newRow("ties keep order") << QList<int>{9, 11} << QStringList{right, right} << 9;
    QTest::newRow("without time") << QList<int>{-1} << QStringList{right} << -1;
    QTest::newRow("no direction") << QList<int>{10} << QStringList{QString()} << 10;
}

void TestEfaParse::journeyChoosesTheFittingRun() {
    QFETCH(QList<int>, minutes);
    QFETCH(QStringList, directions);
    QFETCH(int, chosen);
    // This entry has the exact time and the exact direction, so it would win if "13" were taken
    // for "13A". The line has to match as a whole.
    QJsonArray list{boardEntry(QStringLiteral("13"), 10, QStringLiteral("Hauptbahnhof"))};  // another line
    for (qsizetype i = 0; i < minutes.size(); ++i)
        list.append(boardEntry(QStringLiteral("13A"), minutes[i], directions[i]));
    const QJsonObject answer{{"departureList", list}};
    const auto run = EfaParse::journey(answer, 60200123, QStringLiteral("13A"), at(8, 10), QStringLiteral("Hauptbahnhof"));
    if (chosen < 0) {
        QVERIFY(!run);
        return;
    }
    QVERIFY(run);
    QCOMPARE(run->stops.size(), 1);
    QCOMPARE(run->current, 0);
    QCOMPARE(run->stops[0].departure, at(8, chosen));
    // The entry names no station, so the id passed to journey() fills the gap. journeyRunStops
    // covers the opposite case.
    QCOMPARE(run->stops[0].diva, std::optional<int>(60200123));  // the asked station without stopID
    QCOMPARE(run->kind, LineKind::bus);
    QVERIFY(!run->towards.isEmpty());  // the planner's direction, else the asked one
}

void TestEfaParse::journeyRunStops() {
    const QJsonObject answer = fixture(QStringLiteral("run.json"));
    // The asked id, 60200999, differs from the one in the answer on purpose: the stop below has
    // 60200123, so the answer's own id wins over the asked one.
    const auto run =
        EfaParse::journey(answer, 60200999, QStringLiteral("2"), at(8, 10), QStringLiteral("Friedrich-Engels-Platz"));
    QVERIFY(run);
    QCOMPARE(run->line, QStringLiteral("2"));
    QCOMPARE(run->kind, LineKind::tram);
    QCOMPARE(run->towards, QStringLiteral("Friedrich-Engels-Platz"));
    QVERIFY(run->tripName.isEmpty());
    QStringList names;
    for (const JourneyStop& s : run->stops) names.append(s.name);
    // Untimed stops are dropped; the current index points into the shortened list.
    QCOMPARE(names, (QStringList{"Rathaus", "Schottenring", "Schwedenplatz", "Taborstraße"}));
    // Schwedenplatz is third among the four that are left. An index taken before the untimed stops
    // were dropped could point at another stop or past the end.
    QCOMPARE(run->current, 2);

    const JourneyStop& rathaus = run->stops[0];
    // Planned for 08:02 and 2 minutes late. The departure next to it stays at its planned 08:03,
    // so it lies before the arrival; the two times are worked out independently and not brought
    // into line.
    QCOMPARE(rathaus.arrival, at(8, 4));    // 2 minutes late
    QCOMPARE(rathaus.departure, at(8, 3));  // a delay of 600 is not believed
    QCOMPARE(rathaus.diva, std::optional<int>(60200002));
    QCOMPARE(rathaus.platform, QString());
    QCOMPARE(rathaus.position, std::optional<LatLon>(LatLon{48.21, 16.358}));
    QCOMPARE(run->stops[1].diva, std::optional<int>(60200003));
    // The stop has no departure but is in the list, so one of the two times is enough to keep it.
    QVERIFY(!run->stops[1].departure.isValid());

    const JourneyStop& here = run->stops[2];
    QCOMPARE(here.diva, std::optional<int>(60200123));
    QCOMPARE(here.platform, QStringLiteral("1"));
    QCOMPARE(here.arrival, at(8, 11));
    QCOMPARE(here.departure, at(8, 11));
    QCOMPARE(here.position, std::optional<LatLon>(LatLon{48.212, 16.378}));
    QCOMPARE(run->stops[3].departure, at(8, 15));
    QCOMPARE(run->stops[3].platform, QStringLiteral("2"));

    // The chosen run's servingLine must be an object.
    const QJsonObject broken{{"departureList", QJsonArray{QJsonObject{
                                                   {"servingLine", "2"},
                                                   {"dateTime", QJsonObject{{"year", "2024"}}}}}}};
    QCOMPARE(failureOf([&] { EfaParse::journey(broken, 1, QString(), at(8, 10), QString()); }),
             QStringLiteral("Unerwartete Antwort vom Server."));
}

// A departure monitor as the planner sends it, positions once in Mercator metres ("MRCV")
// and once in degrees.
void TestEfaParse::realDepartureMonitor() {
    const QJsonObject answer = fixture(QStringLiteral("departures-real.json"));
    const QList<Departure> board = EfaParse::departures(answer);
    QCOMPARE(board.size(), 2);
    QCOMPARE(board[0].line, QStringLiteral("2"));
    QCOMPARE(board[0].kind, LineKind::tram);
    QCOMPARE(board[0].towards, QStringLiteral("Friedrich-Engels-Platz"));
    QCOMPARE(board[0].planned, at(8, 11));
    QCOMPARE(board[0].real, at(8, 12));
    QVERIFY(board[0].realtime);
    QVERIFY(board[0].barrierFree);
    QCOMPARE(board[0].platform, QStringLiteral("1"));
    QCOMPARE(board[1].line, QStringLiteral("2A"));
    QCOMPARE(board[1].kind, LineKind::bus);
    QVERIFY(!board[1].realtime);
    QVERIFY(!board[1].barrierFree);

    // Asked at 08:10 for a tram planned at 08:11: the time needn't be exact, as
    // journeyChoosesTheFittingRun lays down.
    const auto tram = EfaParse::journey(answer, 60201198, QStringLiteral("2"), at(8, 10),
                                        QStringLiteral("Friedrich-Engels-Platz"));
    QVERIFY(tram);
    QStringList names;
    for (const JourneyStop& s : tram->stops) names.append(s.name);
    QCOMPARE(names, (QStringList{"Rathaus", "Schwedenplatz", "Taborstraße"}));
    QCOMPARE(tram->current, 1);
    // The first two stops have metres and no position, while the third has degrees and gets one.
    // The decision is made stop by stop, not once for the run.
    for (const JourneyStop& s : tram->stops.mid(0, 2)) QVERIFY2(!s.position, qPrintable(s.name));
    QCOMPARE(tram->stops[2].position, std::optional<LatLon>(LatLon{48.22, 16.38}));
    QCOMPARE(tram->stops[2].arrival, at(8, 15));
    // Another map's numbers are no degrees even where they would pass for some.
    QJsonArray list = answer.value("departureList").toArray();
    QJsonObject entry = list.at(0).toObject();
    // The numbers are now good degrees, but the entry still names the metre-based map. The
    // position must stay empty, so a check of the range alone isn't enough; the name of the map
    // has to be read too.
    entry.insert("x", "16.37810");
    entry.insert("y", "48.21160");
    list.replace(0, entry);
    const auto moved = EfaParse::journey(QJsonObject{{"departureList", list}}, 60201198, QStringLiteral("2"),
                                         at(8, 10), QStringLiteral("Friedrich-Engels-Platz"));
    QVERIFY(moved);
    QVERIFY(!moved->stops[moved->current].position);

    const auto bus = EfaParse::journey(answer, 60201198, QStringLiteral("2A"), at(8, 15), QStringLiteral("Stephansplatz"));
    QVERIFY(bus);
    QCOMPARE(bus->current, 0);
    // The same pair of numbers as in the changed tram entry, accepted here because this entry
    // gives its position in degrees. x is the longitude and y the latitude.
    QCOMPARE(bus->stops[0].position, std::optional<LatLon>(LatLon{48.2116, 16.3781}));
    QCOMPARE(bus->stops[1].arrival, at(8, 20));
}

void TestEfaParse::hitsBecomePlaces_data() {
    QTest::addColumn<QByteArray>("hit");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("id");
    // The types go through the table as int, which Qt Test can store and print without further
    // declarations.
    const int stop = int(PlaceType::stop);
    const int address = int(PlaceType::address);
    const int poi = int(PlaceType::poi);
    // The name is trimmed, and a stop in Wien doesn't repeat the city in its subtitle. The row
    // below uses the other set of members, "type", "name" and "ref", with a numeric id that
    // becomes text, and shows the town because it is another one.
    QTest::newRow("stop in Wien")
        << QByteArray(R"({"anyType":"stop","object":" Karlsplatz ","mainLoc":"Wien","stateless":"60200627"})") << "de"
        << stop << "Karlsplatz" << "Station" << "60200627";
    QTest::newRow("stop elsewhere")
        << QByteArray(R"({"type":"stop","name":"Mödling","mainLoc":"Mödling","ref":{"id":60400100}})") << "en" << stop
        << "Mödling" << "Station · Mödling" << "60400100";
    // Unlike a stop, a place of this type shows its town even when it is Wien.
    QTest::newRow("poi") << QByteArray(R"({"anyType":"poi","object":"Prater","mainLoc":"Wien","stateless":"poi:1"})")
                         << "en" << poi << "Prater" << "Place · Wien" << "poi:1";
    // Street and building number make up the name, and "object" is passed over. Postcode and the
    // trimmed place from "ref" follow in the subtitle.
    QTest::newRow("house") << QByteArray(R"({"anyType":"singlehouse","object":"x","street":"Gasse","buildingNumber":"3",
                                            "postcode":"1010","ref":{"place":" Wien ","id":"s:1"}})")
                           << "de" << address << "Gasse 3" << "Adresse · 1010 Wien" << "s:1";
    // Without a building number the name comes from "object". An empty id in the table means that
    // the place must have none.
    QTest::newRow("street only") << QByteArray(R"({"anyType":"street","object":"Gasse","mainLoc":"Baden"})") << "en"
                                 << address << "Gasse" << "Address · Baden" << "";
    // An unlisted type such as "crossing" is treated as an address. With no town the subtitle is
    // the bare word, with no separator behind it.
    QTest::newRow("bare address") << QByteArray(R"({"anyType":"crossing","name":" "})") << "de" << address << " "
                                  << "Adresse" << "";
}

void TestEfaParse::hitsBecomePlaces() {
    QFETCH(QByteArray, hit);
    QFETCH(QString, language);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, subtitle);
    QFETCH(QString, id);
    // Set before the place is made and its subtitle asked for, since the rows expect texts in
    // different languages.
    useLanguage(language);
    const Place place = EfaParse::toPlace(parse(hit));
    QCOMPARE(int(place.type()), type);
    QCOMPARE(place.name(), name);
    QCOMPARE(place.subtitleText(), subtitle);
    QCOMPARE(place.idText(), id);
    // An absent id must be absent, not an empty text. Otherwise places without an id would all
    // seem to share one.
    QCOMPARE(place.id().has_value(), !id.isEmpty());
}

void TestEfaParse::placesOrderAndDeduplicate() {
    const auto address = EfaParse::parseAddress(QStringLiteral("Mariahilfer Straße 12, 1060 Wien"));
    QVERIFY(address);
    const QList<QJsonObject> houses = EfaParse::points(fixture(QStringLiteral("stopfinder-address.json")));
    const QList<QJsonObject> hits = EfaParse::points(fixture(QStringLiteral("stopfinder-text.json")));
    QCOMPARE(houses.size(), 4);
    QCOMPARE(hits.size(), 4);
    // Of the 4 house hits and 4 text hits 6 remain: the street falls out of the houses, and one
    // text hit repeats the first house. The houses are ranked by how well they fit the address;
    // the text hits follow in the planner's order.
    const QList<Place> places = EfaParse::places(hits, houses, address);
    QStringList ids;
    for (const Place& p : places) ids.append(p.idText());
    // Same number and locality first, then a different postcode, then another number; the
    // street hit is no house; the text hit repeating the first house is dropped.
    QCOMPARE(ids, (QStringList{"streetID:1500:12:1060", "streetID:1500:12:1070", "streetID:1500:12a:1060", "60201500",
                               "poiID:77", "60400100"}));
    // The first place has to carry name and position of the best house, so the ranking is known to
    // move whole places and not just ids.
    QCOMPARE(places[0].name(), QStringLiteral("Mariahilfer Straße 12"));
    QCOMPARE(places[0].lat(), std::optional<double>(48.2));
    QCOMPARE(places[0].lon(), std::optional<double>(16.356));
    QCOMPARE(places[3].subtitleText(), QStringLiteral("Station"));
    QCOMPARE(places[5].subtitleText(), QStringLiteral("Station · Mödling"));

    // Without an address the text hits stand alone, in the planner's order.
    QCOMPARE(EfaParse::places(hits, {}, std::nullopt).size(), 4);
}

void TestEfaParse::recognisesAddresses_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("recognised");
    QTest::addColumn<QString>("street");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("postcode");  // empty: none
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("query");
    // The query leaves out the postcode when a town is known: "Mariahilfer Straße 12, Wien".
    QTest::newRow("full") << "Mariahilfer Straße 12, 1060 Wien" << true << "Mariahilfer Straße" << "12" << "1060"
                          << "Wien" << "Mariahilfer Straße 12, Wien";
    // With a postcode but no town, 2500 itself serves as the place and appears in the query. The
    // postcode 1100 in the next row is known to belong to Wien, so the town is filled in.
    QTest::newRow("outside postcode") << "Hauptplatz 3, 2500" << true << "Hauptplatz" << "3" << "2500" << "2500"
                                      << "Hauptplatz 3, 2500";
    QTest::newRow("district postcode") << "Hauptplatz 3, 1100" << true << "Hauptplatz" << "3" << "1100" << "Wien"
                                       << "Hauptplatz 3, Wien";
    // No town and no postcode: Wien is assumed, while the postcode stays unset. A letter directly
    // after the number belongs to the number.
    QTest::newRow("five letters, two words") << "Am Ort 7b" << true << "Am Ort" << "7b" << "" << "Wien"
                                             << "Am Ort 7b, Wien";
    // The town may come first, and stray blanks and commas around the parts are ignored.
    QTest::newRow("town first") << " Baden , Pfarrgasse 5 ,, " << true << "Pfarrgasse" << "5" << "" << "Baden"
                                << "Pfarrgasse 5, Baden";
    // Four digits are still a house number, and five in the row below are not. An umlaut counts as
    // a letter of the street.
    QTest::newRow("umlaut street") << "Gürtel 1234" << true << "Gürtel" << "1234" << "" << "Wien" << "Gürtel 1234, Wien";
    // Two letters are too few for a street, whereas "Am Ort" above has enough. This keeps short
    // stop names with a number from being looked up as addresses.
    QTest::newRow("two letters") << "Am 4" << false << "" << "" << "" << "" << "";
    QTest::newRow("number alone") << "12" << false << "" << "" << "" << "" << "";
    QTest::newRow("five digits") << "Hauptstraße 12345" << false << "" << "" << "" << "" << "";
    QTest::newRow("no number") << "Stephansplatz" << false << "" << "" << "" << "" << "";
    QTest::newRow("number glued to a word") << "Gasse 12abc" << false << "" << "" << "" << "" << "";
    QTest::newRow("empty") << "" << false << "" << "" << "" << "" << "";
}

void TestEfaParse::recognisesAddresses() {
    QFETCH(QString, input);
    QFETCH(bool, recognised);
    const auto address = EfaParse::parseAddress(input);
    QCOMPARE(address.has_value(), recognised);
    // Refused inputs end here; their other columns are empty fillers and aren't compared.
    if (!address) return;
    QFETCH(QString, street);
    QFETCH(QString, number);
    QFETCH(QString, postcode);
    QFETCH(QString, place);
    QFETCH(QString, query);
    QCOMPARE(address->street, street);
    QCOMPARE(address->number, number);
    // The table writes a missing postcode as an empty text, so the empty optional is turned into
    // one for the comparison.
    QCOMPARE(address->postcode.value_or(QString()), postcode);
    QCOMPARE(address->place, place);
    QCOMPARE(address->query, query);
}

void TestEfaParse::longTextIsNoAddress() {
    // Long text built to make the pattern backtrack is refused outright.
    const QString hostile = QStringLiteral("a") + QString(5000, QLatin1Char(' ')) + QStringLiteral("b 12");
    QVERIFY(!EfaParse::parseAddress(hostile));
    // 153 characters are still accepted, so the limit that refuses the 5005 above has to lie
    // somewhere in between. Lowering it below this length would turn away long but ordinary input.
    QVERIFY(EfaParse::parseAddress(QString(150, QLatin1Char('x')) + QStringLiteral(" 12")));
}

// Provides main() with a core application and no window system, so the tests run on a machine
// without a display. The moc output is included after it because the class with Q_OBJECT is
// declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestEfaParse)
#include "test_efa_parse.moc"
