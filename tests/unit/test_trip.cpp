/*
 * Checks how trips, legs, stops and places derive their values: leave and arrival times, delays, a
 * trip's key, a leg's run, and the JSON form and identity of a place. Small helpers build stops
 * and legs by hand, and the tests then change single fields and ask again. Names and error texts
 * depend on the app language, which is state shared by the whole process. Tests that need English
 * switch to it, and the language goes back to German after each test.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QtTest>

#include "l10n/l10n.h"
#include "models/trip.h"
#include "utils/read_error.h"

namespace {
// Puts all times on one fixed day, so the results don't depend on when the test runs.
QDateTime at(int h, int m) { return QDateTime(QDate(2025, 9, 3), QTime(h, m)); }

// A time left out stays an invalid QDateTime, which the models take as "not known".
TripStop stop(const QString& name, const QDateTime& planned = {}, const QDateTime& real = {}) {
    TripStop s;
    s.name = name;
    s.planned = planned;
    s.real = real;
    return s;
}

// The minutes are set apart from the two times and are not worked out from them, so a walk can
// have a length but no clock times. stops holds copies: changing origin later does not change
// stops.
TripLeg walk(int minutes, const QDateTime& from = {}, const QDateTime& to = {}) {
    TripLeg leg;
    leg.kind = LineKind::walk;
    leg.minutes = minutes;
    leg.origin = stop("from", from);
    leg.destination = stop("to", to);
    leg.stops = {leg.origin, leg.destination};
    return leg;
}

// Builds a leg with just its two ends. Tests that need stops between replace the stops list, and
// origin and destination then keep their old values.
TripLeg ride(LineKind kind, const QString& line, const TripStop& origin, const TripStop& destination) {
    TripLeg leg;
    leg.kind = kind;
    leg.line = line;
    leg.origin = origin;
    leg.destination = destination;
    leg.stops = {origin, destination};
    return leg;
}
}  // namespace

class TestTrip : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function and every data row, also after a failed one, so
    // an English test can't affect the next.
    void cleanup() { useLanguage(QStringLiteral("de")); }

    void leaveAtAndFriends() {
        const TripLeg tram = ride(LineKind::tram, "49", stop("Ring", at(8, 10)), stop("Hütteldorf", at(8, 30)));
        // The tram leaves at 08:10 and the walk to it takes 7 minutes, so leaving at 08:03 is
        // enough although the plan starts at 08:02. The duration still counts from the plan: 08:02
        // to 08:33 is 31 minutes.
        Trip trip{{walk(7, at(8, 2)), tram, walk(3, at(8, 30), at(8, 33))}, 0};
        QCOMPARE(trip.leaveAt(), at(8, 3));
        QCOMPARE(trip.departure(), at(8, 2));
        QCOMPARE(trip.arrival(), at(8, 33));
        QCOMPARE(trip.duration(), std::chrono::minutes(31));
        QCOMPARE(trip.walkMinutes(), 10);
        QCOMPARE(trip.firstTransit()->line, QStringLiteral("49"));

        // A real time takes the place of the planned one: 08:12 less 7 minutes is 08:05.
        trip.legs[1].origin.real = at(8, 12);
        QCOMPARE(trip.leaveAt(), at(8, 5));

        // Without a boarding time there is nothing to count back from, so the planned start is
        // used.
        trip.legs[1].origin = stop("Ring");  // boarding stop without a time
        QCOMPARE(trip.leaveAt(), trip.departure());

        // No walk comes first, so nothing is subtracted and the vehicle's real time is the answer.
        const Trip vehicleFirst{{ride(LineKind::bus, "13A", stop("A", at(9, 0), at(9, 2)), stop("B", at(9, 10)))}, 0};
        QCOMPARE(vehicleFirst.leaveAt(), at(9, 2));

        const Trip onFoot{{walk(12, at(9, 0), at(9, 12))}, 0};
        QVERIFY(!onFoot.firstTransit());
        QCOMPARE(onFoot.leaveAt(), onFoot.departure());
        QCOMPARE(onFoot.planKey(), QString());

        // A trip without legs must be harmless to ask: its times are invalid and its duration is
        // zero.
        const Trip none;
        QVERIFY(!none.departure().isValid() && !none.leaveAt().isValid());
        QCOMPARE(none.duration(), std::chrono::milliseconds(0));
    }

    void planKey() {
        const TripLeg bus = ride(LineKind::bus, "13A", stop("A", at(8, 0), at(8, 4)), stop("Neubaugasse", at(8, 9)));
        Trip trip{{bus, walk(4)}, 0};
        // The key uses the planned 08:00 and not the real 08:04, so it stays the same while a
        // delay changes. The walk adds nothing to it.
        const QString first = QStringLiteral("13A@%1>Neubaugasse").arg(at(8, 0).toMSecsSinceEpoch());
        QCOMPARE(trip.planKey(), first);
        // Rides are joined with "|". A missing planned time is written as "null", which keeps the
        // key well formed.
        trip.legs.append(ride(LineKind::metro, "U3", stop("Neubaugasse"), stop("Volkstheater")));
        QCOMPARE(trip.planKey(), first + QStringLiteral("|U3@null>Volkstheater"));
    }

    void stopsOfALeg() {
        // Delays are cut towards zero to whole minutes: 90 s gives 1, -90 s gives -1 and 59 s
        // gives 0. If either time is missing the delay is 0, however large the offset.
        const struct {
            int lateSecs;
            bool planned;
            bool real;
            int minutes;
        } delays[] = {{90, true, true, 1}, {-90, true, true, -1}, {59, true, true, 0},
                      {600, false, true, 0}, {600, true, false, 0}};
        for (const auto& d : delays) {
            TripStop s;
            if (d.planned) s.planned = at(8, 0);
            if (d.real) s.real = at(8, 0).addSecs(d.lateSecs);
            QCOMPARE(s.delayMinutes(), d.minutes);
        }

        TripLeg leg = ride(LineKind::tram, "D", stop("A", at(8, 0)), stop("D", at(8, 9)));
        QVERIFY(leg.intermediate().isEmpty());
        // A has a real time of 08:01 that must not show up in the run. B gets an id and a platform
        // but no time, to see that both survive the conversion.
        leg.stops = {stop("A", at(8, 0), at(8, 1)), stop("B"), stop("C"), stop("D", at(8, 9))};
        leg.stops[1].diva = 60200001;
        leg.stops[1].platform = "2";
        leg.tripName = "D 7";
        QCOMPARE(leg.intermediate().size(), 2);
        QCOMPARE(leg.intermediate().first().name, QStringLiteral("B"));

        // The run goes from the first to the last stop with a planned time; the stops between
        // stay, without a time when they have none (planners time a leg's ends only); real
        // times stay behind.
        std::optional<Journey> run = leg.asJourney();
        QVERIFY(run);
        QCOMPARE(run->stops.size(), 4);
        // A leg's stop has one planned time, and the run uses it for both arrival and departure.
        QCOMPARE(run->stops[0].departure, at(8, 0));
        QCOMPARE(run->stops[0].arrival, at(8, 0));
        QCOMPARE(run->stops[1].name, QStringLiteral("B"));
        QCOMPARE(run->stops[1].diva, std::optional(60200001));
        QCOMPARE(run->stops[1].platform, QStringLiteral("2"));
        QVERIFY(!run->stops[1].timed() && !run->stops[2].timed());
        QVERIFY(run->stops[3].timed());
        QCOMPARE(run->current, 0);
        QCOMPARE(run->tripName, QStringLiteral("D 7"));
        QCOMPARE(run->kind, LineKind::tram);

        // A time on a stop in between is taken over, and the number of stops stays the same.
        leg.stops[1].planned = at(8, 3);
        run = leg.asJourney();
        QCOMPARE(run->stops.size(), 4);
        QCOMPARE(run->stops[1].arrival, at(8, 3));

        // Untimed stops before the first and after the last timed one are left out.
        leg.stops = {stop("Z"), stop("A", at(8, 0)), stop("B"), stop("C", at(8, 4)), stop("D")};
        run = leg.asJourney();
        QVERIFY(run);
        QCOMPARE(run->stops.size(), 3);
        QCOMPARE(run->stops.constFirst().name, QStringLiteral("A"));
        QCOMPARE(run->stops.constLast().name, QStringLiteral("C"));

        // One timed stop can't mark both a start and an end, so there is no run. The walk below
        // has two timed ends and still gives none, because no vehicle runs it.
        leg.stops = {stop("A", at(8, 0)), stop("B"), stop("C")};
        QVERIFY(!leg.asJourney());
        QVERIFY(!walk(5, at(8, 0), at(8, 5)).asJourney());
    }

    void placeJsonWritesShortKeysInOrder() {
        // The expected bytes fix the order t, n, s, id, la, lo. Absent fields are left out instead
        // of being written as null, and whole degrees have no decimals.
        const Place full(PlaceType::stop, "Karlsplatz", QStringLiteral("Wien"), QStringLiteral("60200657"), 48.2, 16.37);
        QCOMPARE(full.toJsonBytes(), QByteArray(R"({"t":1,"n":"Karlsplatz","s":"Wien","id":"60200657","la":48.2,"lo":16.37})"));
        const Place coord(PlaceType::coord, "Punkt", std::nullopt, std::nullopt, 48, 16);
        QCOMPARE(coord.toJsonBytes(), QByteArray(R"({"t":4,"n":"Punkt","la":48,"lo":16})"));
        // QJsonObject sorts its keys, so this form can't show the written order. That is why the
        // bytes are checked separately.
        QCOMPARE(coord.toJson().keys(), QStringList({"la", "lo", "n", "t"}));

        useLanguage(QStringLiteral("en"));
        // The given name is ignored for the current location: the JSON gets the name in the
        // language in use at the time of writing.
        const Place here(PlaceType::currentLocation, "stale");
        const QByteArray list = Place::listToJson({here, full});
        QCOMPARE(list, QByteArray(R"([{"t":0,"n":"My location"},)") + full.toJsonBytes() + ']');

        useLanguage(QStringLiteral("de"));
        const QJsonArray back = QJsonDocument::fromJson(list).array();
        // After reading, name() follows the present language, while storedName() keeps the text
        // from the JSON. The two places are equal all the same, since the name doesn't count for
        // this type.
        const Place hereAgain = Place::fromJson(back[0]);
        QCOMPARE(hereAgain.name(), QStringLiteral("Mein Standort"));
        QCOMPARE(hereAgain.storedName(), QStringLiteral("My location"));
        QCOMPARE(hereAgain, here);
        const Place fullAgain = Place::fromJson(back[1]);
        QCOMPARE(fullAgain.subtitle(), std::optional<QString>("Wien"));
        QCOMPARE(fullAgain.diva(), std::optional(60200657));
        QCOMPARE(fullAgain.lat(), std::optional(48.2));
        QCOMPARE(fullAgain.toJsonBytes(), full.toJsonBytes());
    }

    // A valid row must be read without an exception. A field of the wrong JSON type makes the
    // whole place invalid, whereas null counts as absent and an impossible position is merely
    // dropped.
    void placeJsonReader_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::newRow("stop") << QByteArray(R"({"t":1,"n":"A","id":"42"})") << true;
        QTest::newRow("nulls are absent") << QByteArray(R"({"t":2,"n":"A","s":null,"id":null,"la":null})") << true;
        QTest::newRow("integral position") << QByteArray(R"({"t":2,"n":"A","la":48,"lo":16})") << true;
        // Metres lie far outside the range of degrees. Had the value been kept, the comparison
        // with 48.0 in the test would fail.
        QTest::newRow("position in metres dropped") << QByteArray(R"({"t":4,"n":"A","la":5856660,"lo":1824799})") << true;
        QTest::newRow("latitude off degrees dropped") << QByteArray(R"({"t":4,"n":"A","la":91,"lo":16})") << true;
        QTest::newRow("type 7") << QByteArray(R"({"t":7,"n":"A"})") << false;
        QTest::newRow("type -1") << QByteArray(R"({"t":-1,"n":"A"})") << false;
        QTest::newRow("type text") << QByteArray(R"({"t":"1","n":"A"})") << false;
        // JSON numbers are doubles, so a cast would turn 1.5 into type 1. The reader has to insist
        // on a whole number.
        QTest::newRow("type fraction") << QByteArray(R"({"t":1.5,"n":"A"})") << false;
        QTest::newRow("type missing") << QByteArray(R"({"n":"A"})") << false;
        QTest::newRow("name missing") << QByteArray(R"({"t":1})") << false;
        QTest::newRow("name number") << QByteArray(R"({"t":1,"n":5})") << false;
        QTest::newRow("subtitle number") << QByteArray(R"({"t":1,"n":"A","s":3})") << false;
        QTest::newRow("id number") << QByteArray(R"({"t":1,"n":"A","id":42})") << false;
        QTest::newRow("lat text") << QByteArray(R"({"t":4,"n":"A","la":"48"})") << false;
        QTest::newRow("lon bool") << QByteArray(R"({"t":4,"n":"A","lo":true})") << false;
        QTest::newRow("not an object") << QByteArray(R"([1])") << false;
    }
    void placeJsonReader() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        // The extra array lets any row be parsed as a document and handed over as a plain value.
        // For the last row that value is itself an array, not an object.
        const QJsonValue value = QJsonDocument::fromJson("[" + json + "]").array().first();
        useLanguage(QStringLiteral("en"));
        try {
            const Place place = Place::fromJson(value);
            QVERIFY(valid);
            if (place.lat()) QCOMPARE(*place.lat(), 48.0);
            if (place.lon()) QCOMPARE(*place.lon(), 16.0);
        } catch (const ReadError& e) {
            // Reaching this point is right just for an invalid row. The message is the same for
            // each of them and is compared in English, hence the switch above.
            QVERIFY2(!valid, qPrintable(e.message()));
            QCOMPARE(e.message(), QStringLiteral("Unexpected response from the server."));
        }
    }

    void placeIdentity() {
        // These two differ in the subtitle alone, which is not part of a place's identity. Their
        // hashes must agree too, or a QSet would keep both.
        const Place a(PlaceType::stop, "Karlsplatz", QStringLiteral("Wien"), QStringLiteral("1"));
        const Place b(PlaceType::stop, "Karlsplatz", QStringLiteral("Wien 1., Innere Stadt"), QStringLiteral("1"));
        const Place otherId(PlaceType::stop, "Karlsplatz", std::nullopt, QStringLiteral("2"));
        const Place noId(PlaceType::address, "Ring 1");
        // QString() is wrapped in the optional, so this place has an id that is empty, unlike the
        // one above, which has none.
        const Place emptyId(PlaceType::address, "Ring 1", std::nullopt, QString());
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == otherId));
        QVERIFY(!(noId == emptyId));  // a missing id is not an empty one
        QCOMPARE(Place(PlaceType::currentLocation, "x"), Place(PlaceType::currentLocation, "y"));
        // Five places go in and three stay: b equals a, and the last address equals noId.
        QCOMPARE((QSet<Place>{a, b, otherId, noId, Place(PlaceType::address, "Ring 1")}.size()), 3);

        const Place station = Place::station(60201198, "Stephansplatz", 48.2, 16.37);
        QCOMPARE(station.type(), PlaceType::stop);
        QCOMPARE(station.id(), std::optional<QString>("60201198"));
        QCOMPARE(station.diva(), std::optional(60201198));
        QVERIFY(!station.subtitle());
        QCOMPARE(Place(PlaceType::stop, "A", std::nullopt, QStringLiteral("12a")).diva(), std::nullopt);
        // The digits are valid, but the number is too large for an int, so there is no station
        // number instead of a wrapped one. An address, below, has none even with a numeric id.
        QCOMPARE(Place(PlaceType::stop, "A", std::nullopt, QStringLiteral("99999999999")).diva(), std::nullopt);
        QCOMPARE(Place(PlaceType::address, "A", std::nullopt, QStringLiteral("12")).diva(), std::nullopt);
    }

    void addressFromEfaId_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("withPlace");
        QTest::addColumn<QString>("address");  // empty: none
        // Counted from 0, the parts between colons give the house number at 2, the street at 5,
        // the locality at 6 and the district at 10. The blanks around 12 have to be trimmed.
        const QString full = "streetID:1500000123: 12 :90001:-1:Mariahilfer Straße:Wien:Mariahilf:::Bezirk 6:";
        QTest::newRow("plain") << full << false << "Mariahilfer Straße 12";
        QTest::newRow("with place") << full << true << "Mariahilfer Straße 12, Bezirk 6 Wien";
        // Part 10 doesn't exist here, so the place is the locality alone. Seven parts are the
        // minimum: the row with six yields nothing, even though it has street and number.
        QTest::newRow("seven parts, place") << "streetID:1:5:x:y:Ring:Wien" << true << "Ring 5, Wien";
        QTest::newRow("no locality") << "streetID:1:5:x:y:Ring: " << true << "Ring 5";
        QTest::newRow("six parts") << "streetID:1:5:x:y:Ring" << false << "";
        // A house number must be above zero, so 0 and -1 mean there is no usable address.
        QTest::newRow("number 0") << "streetID:1:0:x:y:Ring:Wien" << false << "";
        QTest::newRow("number -1") << "streetID:1:-1:x:y:Ring:Wien" << false << "";
        QTest::newRow("empty street") << "streetID:1:5:x:y: :Wien" << false << "";
        QTest::newRow("not a street id") << "poiID:1:5:x:y:Ring:Wien" << false << "";
    }
    void addressFromEfaId() {
        QFETCH(QString, id);
        QFETCH(bool, withPlace);
        QFETCH(QString, address);
        const std::optional<QString> result = Place::addressFromEfaId(id, withPlace);
        QCOMPARE(result.value_or(QString()), address);
        // value_or() makes a missing result look like an empty text. This line tells them apart:
        // no address must be nullopt, not an empty string.
        QCOMPARE(result.has_value(), !address.isEmpty());
        QVERIFY(!Place::addressFromEfaId(std::nullopt));
    }
};

QTEST_GUILESS_MAIN(TestTrip)
#include "test_trip.moc"
