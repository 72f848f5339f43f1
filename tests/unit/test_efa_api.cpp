// The journey planner's client against the fake operator server: the requests it sends,
// that outside text never changes them, and how it combines answers.
#include <QtTest>
#include <functional>

#include "api/efa_api.h"
#include "fake_server.h"
#include "fixtures.h"
#include "l10n/l10n.h"
#include "task_outcome.h"
#include "virtual_clock.h"

namespace {

const QString kTripPath = QStringLiteral("/ogd_routing/XML_TRIP_REQUEST2");
// Departure boards and runs share this path: a run only adds includeCompleteStopSeq=1 to the
// board's query.
const QString kBoardPath = QStringLiteral("/ogd_routing/XML_DM_REQUEST");
const QString kFinderPath = QStringLiteral("/ogd_routing/XML_STOPFINDER_REQUEST");
// Every request begins with these four parameters. They are kept in their encoded form (%5B and
// %5D are the square brackets) because goldenRequests compares the raw query, so each expected
// query there starts with "&".
const QByteArray kShared = "outputFormat=JSON&language=de&coordOutputFormat=WGS84%5BDD.ddddd%5D&locationServerActive=1";

// Every test uses this one day. It follows a leap day, so two minutes before at(0, 1) is 23:59 on
// 29 February.
QDateTime at(int h, int m) { return QDateTime(QDate(2024, 3, 1), QTime(h, m)); }

// Answers of the right shape that list nothing, as the planner writes them.
const QByteArray kNoTrips = R"({"trips":null})";
// Null under the expected key is an empty result, while a missing key is a failure; the table of
// wrong shapes depends on that difference.
const QByteArray kNoDepartures = R"({"departureList":null})";
const QByteArray kNoHits = R"({"stopFinder":{"points":null}})";

FakeResponse fixture(const QString& name) { return FakeResponse::json(Fixtures::read(QStringLiteral("efa/") + name)); }

// Picks a stop finder request by its decoded search text, so that the text search and the address
// search, which share one path, can get different answers.
FakeOperatorServer::Matcher searchFor(const QString& text) {
    return [text](const FakeRequest& r) { return r.value(QStringLiteral("name_sf")) == text; };
}

// Keeps the order of the places, so comparing the result checks the ranking as well as the
// content. Both station numbers and text ids come out as text.
QStringList ids(const QList<Place>& places) {
    QStringList out;
    for (const Place& p : places) out.append(p.idText());
    return out;
}

}  // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so no cached
// answer, request log or served answer carries over from one to the next.
class TestEfaApi : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void goldenRequests();
    void outsideTextStaysInsideItsValue();
    void endPointWithoutPositionFailsBeforeSending();
    void tripsAndBoardsThroughTheServer();
    void answersOfTheWrongShapeAreUnexpected_data();
    void answersOfTheWrongShapeAreUnexpected();
    void unreadableAnswersAreNeitherKeptNorServedAgain_data();
    void unreadableAnswersAreNeitherKeptNorServedAgain();
    void journeyAsksTwoMinutesEarlierAndReusesTheBoard();
    void findPlacesRunsBothSearchesAtOnce();
    void findPlacesCombinesAndSurvivesTheAddressSearch();

private:
    // The API is built on a raw pointer to the client, so the client has to outlive it. Members
    // are destroyed in reverse order, which keeps that true here as well.
    std::unique_ptr<FakeOperatorServer> m_server;
    std::unique_ptr<JsonClient> m_client;
    std::unique_ptr<EfaApi> m_api;
};

void TestEfaApi::init() {
    // Most of the expected error messages below are German texts, so the language is fixed before
    // anything runs.
    useLanguage(QStringLiteral("de"));
    m_server = std::make_unique<FakeOperatorServer>();
    QVERIFY(m_server->listen());
    m_client = std::make_unique<JsonClient>();
    m_api = std::make_unique<EfaApi>(m_client.get(), m_server->baseUrl());
}

void TestEfaApi::cleanup() {
    // Torn down from the user to the used: the API before the client it points to, and the server
    // last. The language is set back because a test may have switched it.
    m_api.reset();
    m_client.reset();
    m_server.reset();
    useLanguage(QStringLiteral("de"));
}

// Compares the whole raw query byte for byte, so the order of the parameters and their encoding
// count as well as their values. The answers list nothing, because only the requests matter here.
void TestEfaApi::goldenRequests() {
    m_server->serve(kTripPath, FakeResponse::json(kNoTrips));
    m_server->serve(kBoardPath, FakeResponse::json(kNoDepartures));
    m_server->serve(kFinderPath, FakeResponse::json(kNoHits));
    const Place karlsplatz = Place::station(60200627, QStringLiteral("Karlsplatz"), 48.2, 16.37);
    const Place praterstern = Place::station(60201040, QStringLiteral("Praterstern"), 48.21, 16.39);
    // This place has no id, so its position is sent instead, longitude first and with six
    // decimals: 48.2, 16.37 becomes 16.370000:48.200000:WGS84[DD.ddddd], with the colons and
    // brackets encoded.
    const Place pin(PlaceType::coord, QStringLiteral("Pin"), std::nullopt, std::nullopt, 48.2, 16.37);
    // This place has both an id and a position. The id wins: it goes out as name_destination with
    // the type "any", and the coordinates are not sent.
    const Place house(PlaceType::address, QStringLiteral("Gasse 3"), std::nullopt,
                      QStringLiteral("streetID:1500:3:1010"), 48.1, 16.1);

    // One operation with the request it must cause. The send functions capture the places above by
    // reference, so they may only run inside this test; query is what follows kShared.
    struct Case {
        const char* name;
        std::function<void()> send;
        QString path;
        QByteArray query;
    };
    // Two values are derived. Excluding kinds 5 and 6 is sent as the list of those still included,
    // so inclMOT_5 and inclMOT_6 are missing between 0 and 11. A run at 00:01 on 1 March is asked
    // for from two minutes earlier, which moves the date too: 20240229 and 2359.
    const QList<Case> cases{
        {"stop to stop, defaults",
         [&] { TaskTest::run(m_api->trips(karlsplatz, at(8, 5), praterstern)); }, kTripPath,
         "&type_origin=stop&name_origin=60200627&type_destination=stop&name_destination=60201040"
         "&itdDate=20240301&itdTime=0805&itdTripDateTimeDepArr=dep&calcNumberOfTrips=6&useRealtime=1"
         "&routeType=LEASTTIME"},
        {"coordinate to address, arrival, excluded kinds",
         [&] {
             TripRequestOptions options;
             options.arrival = true;
             options.count = 3;
             options.excludedMotTypes = {5, 6};
             options.routeType = QStringLiteral("LEASTWALKING");
             TaskTest::run(m_api->trips(pin, at(8, 5), house, options));
         },
         kTripPath,
         "&type_origin=coord&name_origin=16.370000%3A48.200000%3AWGS84%5BDD.ddddd%5D"
         "&type_destination=any&name_destination=streetID%3A1500%3A3%3A1010"
         "&itdDate=20240301&itdTime=0805&itdTripDateTimeDepArr=arr&calcNumberOfTrips=3&useRealtime=1"
         "&routeType=LEASTWALKING&includedMeans=checkbox&inclMOT_0=1&inclMOT_1=1&inclMOT_2=1&inclMOT_3=1"
         "&inclMOT_4=1&inclMOT_7=1&inclMOT_8=1&inclMOT_9=1&inclMOT_10=1&inclMOT_11=1"},
        {"departure board", [&] { TaskTest::run(m_api->departures(60200123, at(8, 5))); }, kBoardPath,
         "&type_dm=stop&name_dm=60200123&mode=direct&itdDate=20240301&itdTime=0805&useRealtime=1&limit=60"
         "&depType=stopEvents"},
        {"run, two minutes early across midnight",
         [&] { TaskTest::run(m_api->journey(60200123, QStringLiteral("N25"), at(0, 1), QStringLiteral("Kagran"))); },
         kBoardPath,
         "&type_dm=stop&name_dm=60200123&mode=direct&itdDate=20240229&itdTime=2359&useRealtime=1&limit=60"
         "&depType=stopEvents&includeCompleteStopSeq=1"},
        {"stop finder", [&] { TaskTest::run(m_api->findPlaces(QStringLiteral("Karlsplatz"))); }, kFinderPath,
         "&type_sf=any&name_sf=Karlsplatz&anyMaxSizeHitList=20"},
    };
    for (const Case& c : cases) {
        // Without this the log would still hold the earlier cases' requests and the count of one
        // below would fail from the second case on.
        m_server->clearLog();
        c.send();
        const QList<FakeRequest> sent = m_server->requests();
        // Has to come before sent[0] is read. For the stop finder it also shows that a plain name
        // such as "Karlsplatz" starts no second, address search.
        QVERIFY2(sent.size() == 1, c.name);
        QVERIFY2(sent[0].path == c.path, c.name);
        QCOMPARE(sent[0].rawQuery, kShared + c.query);
    }
}

// Text from outside that contains the query's own separators must arrive as one value. The decoded
// keys and values show that nothing was split off, and the raw query shows how it was encoded.
void TestEfaApi::outsideTextStaysInsideItsValue() {
    m_server->serve(kTripPath, FakeResponse::json(kNoTrips));
    m_server->serve(kFinderPath, FakeResponse::json(kNoHits));
    // Nearly every sign here has a meaning in a URL: "&" and "=" separate parameters, "#" starts a
    // fragment, "%" an escape, and "+" can be read as a space. The "ß" needs more than one byte in
    // UTF-8.
    const QString hostile = QStringLiteral("A+B & C=D #5/100% Straße");

    // Typed text, including the address query derived from it.
    const QString typedAddress = QStringLiteral("Gasse+ 12, 1010 Wien&name_sf=x#");
    for (const QString& typed : {hostile, typedAddress}) {
        m_server->clearLog();
        QVERIFY(TaskTest::run(m_api->findPlaces(typed)).ok());
        QStringList searched;
        for (const FakeRequest& r : m_server->requests()) {
            // The exact list of keys catches an "&" or "=" that got through: the "&name_sf=x" in
            // the typed address would appear as an additional name_sf.
            QCOMPARE(r.keys(), (QStringList{"outputFormat", "language", "coordOutputFormat", "locationServerActive",
                                            "type_sf", "name_sf", "anyMaxSizeHitList"}));
            // These signs may not occur unencoded anywhere in the query. "&" and "=" cannot be
            // tested this way, since they also separate the real parameters; the list of keys
            // covers them.
            for (const char c : {'+', '#', ' ', '/'}) QVERIFY2(!r.rawQuery.contains(c), r.rawQuery.constData());
            searched.append(r.value(QStringLiteral("name_sf")));
        }
        // Both searches are sent at once and may arrive in either order, so the two lists are
        // sorted before they are compared.
        searched.sort();
        QStringList expected{typed};
        // A text recognised as an address causes a second search with the query derived from it;
        // any other text is searched only as typed.
        if (const auto parsed = EfaApi::parseAddress(typed)) expected.append(parsed->query);
        expected.sort();
        QCOMPARE(searched, expected);
    }
    // The log is cleared at the start of each pass, so it now holds the requests for typedAddress
    // alone: one for the text and one for the address.
    QVERIFY(m_server->requests().size() == 2);  // the address was recognised
    QVERIFY(m_server->requests()[0].rawQuery.contains("name_sf=Gasse%2B%2012%2C%201010%20Wien%26name_sf%3Dx%23") ||
            m_server->requests()[1].rawQuery.contains("name_sf=Gasse%2B%2012%2C%201010%20Wien%26name_sf%3Dx%23"));

    // Stored ids of places, also a stop whose id is not a station number.
    m_server->clearLog();
    const QString storedId = QStringLiteral("streetID:1&name_origin=evil+x#frag/%zz ä");
    const Place oddStop(PlaceType::stop, QStringLiteral("Odd"), std::nullopt,
                        QStringLiteral("60201040&type_origin=coord"));
    const Place address(PlaceType::address, QStringLiteral("Evil"), std::nullopt, storedId);
    QVERIFY(TaskTest::run(m_api->trips(oddStop, at(8, 5), address)).ok());
    QCOMPARE(m_server->requests().size(), 1);
    const FakeRequest sent = m_server->requests().constFirst();
    // The first four keys are the shared ones, so the end points are keys 4 to 7.
    QCOMPARE(sent.keys().mid(4, 4), (QStringList{"type_origin", "name_origin", "type_destination", "name_destination"}));
    // Four shared keys, four for the end points and six for the rest: date, time, departure or
    // arrival, number of trips, realtime and route type. A parameter smuggled in by an id would
    // raise the sum.
    QCOMPARE(sent.keys().size(), 4 + 4 + 6);
    // A numeric station id is sent with the type "stop", but this id is not a number and goes out
    // as "any". The single value also shows that the "&type_origin=coord" inside the id did not
    // become a second parameter.
    QCOMPARE(sent.values(QStringLiteral("type_origin")), QStringList{"any"});
    QCOMPARE(sent.values(QStringLiteral("name_origin")), QStringList{"60201040&type_origin=coord"});
    QCOMPARE(sent.values(QStringLiteral("name_destination")), QStringList{storedId});
    // The "%" of the stored "%zz" is itself encoded, to "%25zz", rather than passed on as an
    // escape, and "ä" becomes its two UTF-8 bytes. The closing "&" shows that the value ends
    // there.
    QVERIFY(sent.rawQuery.contains("name_destination=streetID%3A1%26name_origin%3Devil%2Bx%23frag%2F%25zz%20%C3%A4&"));
}

// The failure arrives through the task's outcome, as an error without a value, and names the end
// that lacks a position. The server would have answered with an empty list, so the messages can
// only come from the client.
void TestEfaApi::endPointWithoutPositionFailsBeforeSending() {
    m_server->serve(kTripPath, FakeResponse::json(kNoTrips));
    const Place good = Place::station(60200627, QStringLiteral("Karlsplatz"), 48.2, 16.37);
    const Place bare(PlaceType::coord, QStringLiteral("Pin"));
    const Place here(PlaceType::currentLocation, QString());
    // Only the latitude is given. Half a position counts as none, and without an id there is
    // nothing else to send.
    const Place typedHouse(PlaceType::address, QStringLiteral("Gasse 3"), std::nullopt, std::nullopt, 48.0);

    auto outcome = TaskTest::run(m_api->trips(bare, at(8, 5), good));
    QVERIFY(outcome.done && !outcome.value);
    QCOMPARE(outcome.error, QStringLiteral("Der Start hat keine Position."));
    // Switches the language between two calls on the same API object: the message follows the
    // language in use when the request is made, not when the object was created.
    useLanguage(QStringLiteral("en"));
    outcome = TaskTest::run(m_api->trips(good, at(8, 5), here));
    QCOMPARE(outcome.error, QStringLiteral("The destination has no position."));
    outcome = TaskTest::run(m_api->trips(good, at(8, 5), typedHouse));  // latitude only
    QCOMPARE(outcome.error, QStringLiteral("The destination has no position."));
    QCOMPARE(m_server->requestCount(), 0);
}

void TestEfaApi::tripsAndBoardsThroughTheServer() {
    // The general answer for this path, used when the matcher below does not fit. Its trips are
    // null, which alone would be an empty result; the message about the origin turns it into a
    // failure.
    m_server->serve(kTripPath, FakeResponse::json(R"({"trips":null,"origin":{"message":[{"name":"code","value":"-8001"}]}})"));
    m_server->serve(kTripPath, fixture(QStringLiteral("trips.json")), [](const FakeRequest& r) {
        return r.value(QStringLiteral("name_origin")) == u"60200627";
    });
    m_server->serve(kBoardPath, fixture(QStringLiteral("departures.json")));
    const Place karlsplatz = Place::station(60200627, QStringLiteral("Karlsplatz"), 48.2, 16.37);
    const Place praterstern = Place::station(60201040, QStringLiteral("Praterstern"), 48.21, 16.39);

    const auto found = TaskTest::run(m_api->trips(karlsplatz, at(8, 5), praterstern));
    QVERIFY2(found.ok(), qPrintable(found.error));
    QCOMPARE(found.value->size(), 3);
    QCOMPARE(found.value->constFirst().departure(), at(8, 10));

    // With the end points swapped the origin is 60201040, so the matcher does not fit and the
    // general answer with its message is served.
    const auto unknown = TaskTest::run(m_api->trips(praterstern, at(8, 5), karlsplatz));
    QVERIFY(!unknown.value);
    QCOMPARE(unknown.error, QStringLiteral("Start nicht gefunden."));

    const auto board = TaskTest::run(m_api->departures(60200123, at(8, 5)));
    QVERIFY(board.ok());
    QCOMPARE(board.value->size(), 4);
    QCOMPARE(board.value->constFirst().line, QStringLiteral("N25"));
}

// Through the client: an answer of the wrong shape is the unexpected-response failure of
// every operation, one that lists nothing is an empty result.
void TestEfaApi::answersOfTheWrongShapeAreUnexpected_data() {
    // "board" and "run" read the same key of the same path, and "run" stands for journey(). The
    // third column tells whether the answer must fail or count as empty.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("fails");
    QTest::newRow("trips: {}") << "trips" << QByteArray("{}") << true;
    QTest::newRow("trips: a text") << "trips" << QByteArray(R"({"trips":"x"})") << true;
    QTest::newRow("trips: none") << "trips" << kNoTrips << false;
    QTest::newRow("board: {}") << "board" << QByteArray("{}") << true;
    QTest::newRow("board: a text") << "board" << QByteArray(R"({"departureList":"x"})") << true;
    QTest::newRow("board: none") << "board" << kNoDepartures << false;
    QTest::newRow("run: a number") << "run" << QByteArray(R"({"departureList":4})") << true;
    QTest::newRow("run: none") << "run" << kNoDepartures << false;
    QTest::newRow("places: {}") << "places" << QByteArray("{}") << true;
    QTest::newRow("places: a text") << "places" << QByteArray(R"({"stopFinder":{"points":"x"}})") << true;
    QTest::newRow("places: none") << "places" << kNoHits << false;
}

void TestEfaApi::answersOfTheWrongShapeAreUnexpected() {
    QFETCH(QString, operation);
    QFETCH(QByteArray, answer);
    QFETCH(bool, fails);
    // The answer is served on all three paths, so one table can cover every operation; each row
    // asks only one of them.
    for (const QString& path : {kTripPath, kBoardPath, kFinderPath}) m_server->serve(path, FakeResponse::json(answer));
    const Place karlsplatz = Place::station(60200627, QStringLiteral("Karlsplatz"), 48.2, 16.37);
    const Place praterstern = Place::station(60201040, QStringLiteral("Praterstern"), 48.21, 16.39);
    // -1 stands for no value at all and 0 for an empty result, so a failure cannot pass for an
    // empty list.
    qsizetype found = -1;
    QString error;
    if (operation == "trips") {
        const auto out = TaskTest::run(m_api->trips(karlsplatz, at(8, 5), praterstern));
        found = out.value ? out.value->size() : -1;
        error = out.error;
    } else if (operation == "board") {
        const auto out = TaskTest::run(m_api->departures(60200123, at(8, 5)));
        found = out.value ? out.value->size() : -1;
        error = out.error;
    } else if (operation == "run") {
        const auto out = TaskTest::run(m_api->journey(60200123, QStringLiteral("2"), at(8, 10), QString()));
        // Two levels: the outer value tells whether the call succeeded, the inner one whether a
        // fitting run was found. A success without a run counts as 0, like an empty list.
        found = out.value ? (out.value->has_value() ? 1 : 0) : -1;
        error = out.error;
    } else {
        const auto out = TaskTest::run(m_api->findPlaces(QStringLiteral("Karlsplatz")));
        found = out.value ? out.value->size() : -1;
        error = out.error;
    }
    QCOMPARE(error, fails ? QStringLiteral("Unerwartete Antwort vom Server.") : QString());
    QCOMPARE(found, fails ? -1 : 0);
}

// An answer that fails reading (below the top level too, or listing items of which none can be
// read) is neither stored nor kept as the stale fallback: past its freshness the last good
// answer still stands in, and a retry asks the server, whose good answer then shows.
void TestEfaApi::unreadableAnswersAreNeitherKeptNorServedAgain_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("answer");
    // A leg's two end points in readable form, so that in the rows using them the field added
    // behind is what breaks the answer.
    const QByteArray points = R"("points":[{"name":"A","dateTime":{"date":"01.03.2024","time":"08:00"}},
                                          {"name":"B","dateTime":{"date":"01.03.2024","time":"08:10"}}])";
    const auto trip = [](const QByteArray& leg) { return R"({"trips":[{"legs":[{)" + leg + "}]}]}"; };
    const QByteArray run = R"({"departureList":[{"servingLine":{"number":"2"},
                                 "dateTime":{"year":"2024","month":"3","day":"1","hour":"8","minute":"10"},)";
    QTest::newRow("trips: none an object") << "trips" << QByteArray(R"({"trips":[0]})");
    QTest::newRow("trips: none readable") << "trips" << QByteArray(R"({"trips":{"trip":[{"legs":[1]}]}})");
    QTest::newRow("trips: legs a number") << "trips" << QByteArray(R"({"trips":[{"legs":3}]})");
    QTest::newRow("trips: points a text") << "trips" << trip(R"("points":"x")");
    QTest::newRow("trips: stop sequence a text") << "trips" << trip(points + R"(,"stopSeq":"x")");
    QTest::newRow("trips: mode a text") << "trips" << trip(points + R"(,"mode":"bus")");
    QTest::newRow("board: none an object") << "board" << QByteArray(R"({"departureList":["x"]})");
    QTest::newRow("board: serving line a text") << "board" << QByteArray(R"({"departureList":[{"servingLine":"x"}]})");
    QTest::newRow("run: none an object") << "run" << QByteArray(R"({"departureList":[1]})");
    QTest::newRow("run: onward stops a text") << "run" << run + R"("onwardStopSeq":"x"}]})";
    QTest::newRow("run: a stop's ref a text") << "run" << run + R"("prevStopSeq":[{"name":"A","ref":"x"}]}]})";
    QTest::newRow("places: none an object") << "places" << QByteArray(R"({"stopFinder":{"points":[1]}})");
    QTest::newRow("places: a hit's ref a text")
        << "places" << QByteArray(R"({"stopFinder":{"points":[{"name":"A","ref":"x"}]}})");
}

void TestEfaApi::unreadableAnswersAreNeitherKeptNorServedAgain() {
    QFETCH(QString, operation);
    QFETCH(QByteArray, answer);
    // The virtual clock lets answers age without waiting, and has to be in place before the first
    // request is made.
    ScopedVirtualClock clock(at(8, 9));
    const Place karlsplatz = Place::station(60200627, QStringLiteral("Karlsplatz"), 48.2, 16.37);
    const Place praterstern = Place::station(60201040, QStringLiteral("Praterstern"), 48.21, 16.39);
    // One operation with its path, the fixture of a good answer, how long such an answer stays
    // fresh, and a function that sends the request and sums up the outcome.
    struct Case {
        QString path, good;
        qint64 freshMs;
        std::function<std::pair<qsizetype, QString>()> ask;  // what shows (-1: nothing), the error
    };
    const auto shown = [](const auto& out) {
        return std::pair<qsizetype, QString>(out.value ? qsizetype(out.value->size()) : -1, out.error);
    };
    const QHash<QString, Case> cases{
        {"trips", {kTripPath, "trips.json", 30'000, [&] { return shown(TaskTest::run(m_api->trips(karlsplatz, at(8, 5), praterstern))); }}},
        {"board", {kBoardPath, "departures.json", 60'000, [&] { return shown(TaskTest::run(m_api->departures(60200123, at(8, 5)))); }}},
        {"run", {kBoardPath, "run.json", 120'000, [&] {
             // journey() gives one run rather than a list, so its stops are counted: -1 for a
             // failure, 0 for no run, otherwise the number of stops.
             const auto out = TaskTest::run(m_api->journey(60200123, QStringLiteral("2"), at(8, 10), QStringLiteral("Engels")));
             return std::pair<qsizetype, QString>(!out.value ? -1 : out.value->has_value() ? (*out.value)->stops.size() : 0, out.error);
         }}},
        {"places", {kFinderPath, "stopfinder-text.json", 600'000, [&] { return shown(TaskTest::run(m_api->findPlaces(QStringLiteral("Karlsplatz")))); }}},
    };
    // value() returns a copy, and binding it to a const reference keeps that copy alive until the
    // end of the function.
    const Case& c = cases.value(operation);
    // The three answers are used up in this order, one per request: good, unreadable, good. The
    // request counts below therefore also tell which answer was reached.
    m_server->enqueue(c.path, fixture(c.good));
    m_server->enqueue(c.path, FakeResponse::json(answer));
    m_server->enqueue(c.path, fixture(c.good));

    const auto [good, none] = c.ask();
    // The good answer has to show something, otherwise the later comparisons with it would prove
    // nothing.
    QVERIFY2(good > 0, qPrintable(none));
    QCOMPARE(m_server->requestCount(c.path), 1);

    // Past its freshness the answer is asked for again and comes back unreadable.
    clock.clock.advance(c.freshMs);
    const auto [afterBad, badError] = c.ask();
    QCOMPARE(m_server->requestCount(c.path), 2);
    // Trips, boards and runs are 30, 60 and 120 seconds old here, and the last good answer is
    // shown without an error. Places stay fresh for 600 seconds, so once they expire they are
    // already too old for that and the error shows.
    if (c.freshMs < 600'000) {
        QCOMPARE(afterBad, good);  // the last good answer stands in
        QCOMPARE(badError, QString());
    } else {
        QCOMPARE(afterBad, -1);  // too old to stand in
        QCOMPARE(badError, QStringLiteral("Unerwartete Antwort vom Server."));
    }

    // Retry, at once: the server is asked, and its good answer shows.
    const auto [retried, retryError] = c.ask();
    QCOMPARE(retryError, QString());
    // The clock has not moved since the unreadable answer. A third request shows that this answer
    // was not stored and that the client does not hold back the retry.
    QCOMPARE(m_server->requestCount(c.path), 3);
    QCOMPARE(retried, good);
}

void TestEfaApi::journeyAsksTwoMinutesEarlierAndReusesTheBoard() {
    ScopedVirtualClock clock(at(8, 9));
    m_server->serve(kBoardPath, fixture(QStringLiteral("run.json")));
    const auto ask = [&] {
        return TaskTest::run(m_api->journey(60200123, QStringLiteral("2"), at(8, 10), QStringLiteral("Engels")));
    };
    const auto first = ask();
    QVERIFY(first.ok());
    QVERIFY(first.value->has_value());
    // current is an index into the run's stops and marks the stop at which the run was looked up.
    QCOMPARE((*first.value)->stops.at((*first.value)->current).name, QStringLiteral("Schwedenplatz"));
    QCOMPARE(m_server->requests().constFirst().value(QStringLiteral("itdTime")), QStringLiteral("0808"));

    // The board is fresh for 120 seconds. At 119 seconds the second call is answered without a
    // request; at 121 seconds the third asks again, so being reused did not extend the board's
    // life.
    clock.clock.advance(119 * 1000);
    QVERIFY(ask().ok());
    QCOMPARE(m_server->requestCount(kBoardPath), 1);
    clock.clock.advance(2 * 1000);
    QVERIFY(ask().ok());
    QCOMPARE(m_server->requestCount(kBoardPath), 2);

    // No fitting run is no failure.
    const auto none = TaskTest::run(m_api->journey(60200123, QStringLiteral("71"), at(8, 10), QString()));
    QVERIFY(none.ok());
    QVERIFY(!none.value->has_value());
}

void TestEfaApi::findPlacesRunsBothSearchesAtOnce() {
    // Held requests get no answer until they are released. Two can only be waiting together if the
    // second search was sent without waiting for the first.
    m_server->serve(kFinderPath, FakeResponse::hold());
    // Started without waiting, because the task cannot finish while its requests are held.
    auto pending = TaskTest::start(m_api->findPlaces(QStringLiteral("Mariahilfer Straße 12, 1060 Wien")));
    QTRY_COMPARE(m_server->heldCount(), 2);
    QVERIFY(!pending->done);
    // Both searches receive the same text answer, so the same house is found twice and has to be
    // merged into one.
    m_server->releaseHeld(fixture(QStringLiteral("stopfinder-text.json")));
    QVERIFY(TaskTest::settle(pending));
    QVERIFY(pending->ok());
    // The house hit of the address search leads; its copy among the text hits is dropped.
    QCOMPARE(ids(*pending->value), (QStringList{"streetID:1500:12:1060", "60201500", "poiID:77", "60400100"}));
}

void TestEfaApi::findPlacesCombinesAndSurvivesTheAddressSearch() {
    const QString typed = QStringLiteral("Mariahilfer Straße 12, 1060 Wien");
    // The query derived from the typed address leaves out the postal code: "1060 Wien" becomes
    // "Wien".
    const QString addressQuery = QStringLiteral("Mariahilfer Straße 12, Wien");
    m_server->serve(kFinderPath, fixture(QStringLiteral("stopfinder-text.json")), searchFor(typed));
    m_server->serve(kFinderPath, fixture(QStringLiteral("stopfinder-address.json")), searchFor(addressQuery));
    const auto both = TaskTest::run(m_api->findPlaces(typed));
    QVERIFY(both.ok());
    // The three hits of the address search come first in their own order, then the text hits
    // without the house that is already listed.
    QCOMPARE(ids(*both.value), (QStringList{"streetID:1500:12:1060", "streetID:1500:12:1070", "streetID:1500:12a:1060",
                                            "60201500", "poiID:77", "60400100"}));

    // A failing address search only loses the house hits.
    m_client = std::make_unique<JsonClient>();  // nothing cached
    // Replacing the client destroyed the old one, to which the old API still pointed, so the API
    // has to be rebuilt before its next use.
    m_api = std::make_unique<EfaApi>(m_client.get(), m_server->baseUrl());
    // Removes the served answers and the request log, so that the count below covers this search
    // alone.
    m_server->reset();
    m_server->serve(kFinderPath, fixture(QStringLiteral("stopfinder-text.json")), searchFor(typed));
    m_server->serve(kFinderPath, FakeResponse::text(500), searchFor(addressQuery));
    const auto textOnly = TaskTest::run(m_api->findPlaces(typed));
    QVERIFY(textOnly.ok());
    // Without house hits the text search keeps its own order: the house stays in second place
    // instead of moving to the front.
    QCOMPARE(ids(*textOnly.value), (QStringList{"60201500", "streetID:1500:12:1060", "poiID:77", "60400100"}));
    QCOMPARE(m_server->requestCount(kFinderPath), 2);

    // A failing text search fails the whole search.
    m_server->reset();
    m_server->serve(kFinderPath, FakeResponse::text(500));
    // A text not searched before, so no cached answer can hide the failure.
    const auto failed = TaskTest::run(m_api->findPlaces(QStringLiteral("Stephansplatz")));
    QVERIFY(!failed.value);
    QCOMPARE(failed.error, ApiMessages::serverError(500));
}

// Runs the tests with a plain core application and no GUI. Its event loop is still needed, as the
// requests to the local server are answered through it.
QTEST_GUILESS_MAIN(TestEfaApi)
#include "test_efa_api.moc"
