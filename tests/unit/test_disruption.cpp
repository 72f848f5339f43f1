/*
 * Checks how a disruption notice is built from the operator's JSON, how urgent it is rated, when
 * it counts as active and how notices are ordered. The parsing tests send JSON literals through
 * Disruption::fromTrafficInfo or fromNews and compare the resulting fields; the urgency, activity
 * and ordering tests fill a Disruption directly and skip the parser. Titles and error texts depend
 * on the language, which is global state that the parsing tests switch with useLanguage and that
 * goes back to German after each test. The activity test alone runs on a virtual clock, because
 * its answer depends on the current time.
 */
#include <QJsonDocument>
#include <QtTest>
#include <algorithm>

#include "l10n/l10n.h"
#include "models/disruption.h"
#include "utils/read_error.h"
#include "virtual_clock.h"

namespace {
// Stops the whole run on a typo in a literal. Without that check a broken literal would become an
// empty object, which fromTrafficInfo accepts as a minor notice without a title, so the test would
// fail far from the cause.
QJsonObject object(const char* json) {
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError) qFatal("bad test JSON: %s", qPrintable(error.errorString()));
    return o;
}

// Leaves kind, description and end at their defaults, so compare() can tell these notices apart by
// title, lines and start alone.
Disruption notice(const QString& title, const QStringList& lines, const QDateTime& start) {
    Disruption d;
    d.title = title;
    d.lines = lines;
    d.start = start;
    return d;
}
}  // namespace

// QtTest calls the private slots by name: a slot ending in _data fills the table for the slot
// without that suffix, which then runs once per row.
class TestDisruption : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and after each data row, also when a check failed and returned
    // early, so an English setting can't leak into the next test.
    void cleanup() { useLanguage(QStringLiteral("de")); }

    void trafficInfos() {
        useLanguage(QStringLiteral("en"));
        // Category 1 is a lift: the trimmed title gets the word for elevator in the current
        // language in front. There is no "name" member, so the name falls back to that finished
        // title. The reason is trimmed and added to the description as a second line, while the
        // status stays out of it and is kept in its own field.
        const Disruption lift = Disruption::fromTrafficInfo(object(R"({
            "refTrafficInfoCategoryId": 1, "title": " Stephansplatz ", "description": "Lift außer Betrieb",
            "attributes": {"reason": " Reparatur ", "status": "außer Betrieb"},
            "relatedLines": ["U1", "U1", 13], "relatedStops": [4111, "4112", "abc"],
            "time": {"start": "2025-01-12T05:00:00.000+0100", "end": "nicht bekannt"}})"));
        QCOMPARE(lift.kind, DisruptionKind::elevator);
        QCOMPARE(lift.title, QStringLiteral("Elevator Stephansplatz"));
        QCOMPARE(lift.name, QStringLiteral("Elevator Stephansplatz"));
        QCOMPARE(lift.description, QStringLiteral("Lift außer Betrieb\nReparatur"));
        // The repeated "U1" is dropped and the JSON number 13 becomes the text "13".
        QCOMPARE(lift.lines, QStringList({"U1", "13"}));
        // A stop may be a number or a numeric text; "abc" is not skipped but stays in the list as
        // 0.
        QCOMPARE(lift.stops, QList<int>({4111, 4112, 0}));
        // A QDateTime built from a date and a time is in local time. The notice says 05:00 at
        // +0100, so both are the same instant when the local zone is one hour ahead of UTC on that
        // day.
        QCOMPARE(lift.start, QDateTime(QDate(2025, 1, 12), QTime(5, 0)));
        // A time text that can't be read gives an invalid date rather than a ReadError; a member
        // of the wrong JSON type does throw, see wrongTypesFailWithTheServerMessage.
        QVERIFY(!lift.end.isValid());
        QCOMPARE(lift.station, std::nullopt);
        QCOMPARE(lift.status, std::optional<QString>("außer Betrieb"));

        useLanguage(QStringLiteral("de"));
        // A station in the attributes takes the place of the title "x" in the heading, and an
        // explicit "name" is used unchanged.
        const Disruption atStation = Disruption::fromTrafficInfo(
            object(R"({"refTrafficInfoCategoryId": 1, "name": "ti-7", "title": "x", "attributes": {"station": "Karlsplatz"}})"));
        QCOMPARE(atStation.title, QStringLiteral("Aufzug Karlsplatz"));
        QCOMPARE(atStation.name, QStringLiteral("ti-7"));
        QVERIFY(atStation.description.isEmpty());

        // The title is cut at the line break first and compared with the description afterwards.
        // Cut, it reads "13A: Umleitung", which equals the description, so the description is
        // dropped as a repetition; the uncut title would not have matched.
        const Disruption minor = Disruption::fromTrafficInfo(
            object(R"({"refTrafficInfoCategoryId": 3, "title": "13A: Umleitung\nwegen Bauarbeiten", "description": "13A: Umleitung"})"));
        QCOMPARE(minor.kind, DisruptionKind::minor);
        QCOMPARE(minor.title, QStringLiteral("13A: Umleitung"));
        QCOMPARE(minor.name, QStringLiteral("13A: Umleitung"));
        QVERIFY(minor.description.isEmpty());

        const Disruption major = Disruption::fromTrafficInfo(
            object(R"({"refTrafficInfoCategoryId": 2, "title": "U6 Störung\nZeile 2", "relatedLines": "U6"})"));
        QCOMPARE(major.kind, DisruptionKind::major);
        QCOMPARE(major.title, QStringLiteral("U6 Störung\nZeile 2"));  // only minor titles are cut
        QVERIFY(major.lines.isEmpty());  // a text where a list belongs reads as no lines

        // Absent members are no error: a missing category reads as minor and the rest stays empty.
        const Disruption bare = Disruption::fromTrafficInfo(QJsonObject());
        QCOMPARE(bare.kind, DisruptionKind::minor);
        QVERIFY(bare.title.isEmpty() && bare.lines.isEmpty() && !bare.start.isValid());
    }

    void newsItems() {
        useLanguage(QStringLiteral("en"));
        // Category -1 is a planned lift outage. Its heading gets the elevator prefix but its name
        // stays the plain title, unlike a lift from the traffic list. The HTML is reduced to text
        // and the status follows on a second line. Lines and stops come from the attributes, since
        // the item has none at its top level.
        const Disruption planned = Disruption::fromNews(object(R"({
            "refPoiCategoryId": -1, "title": "Praterstern", "description": "<p>Aufzug&nbsp;gesperrt</p>",
            "attributes": {"status": "geplant", "relatedLines": ["U2"], "rbls": [17, 18]}})"));
        QCOMPARE(planned.kind, DisruptionKind::elevatorPlanned);
        QCOMPARE(planned.title, QStringLiteral("Elevator Praterstern"));
        QCOMPARE(planned.name, QStringLiteral("Praterstern"));
        QCOMPARE(planned.description, QStringLiteral("Aufzug gesperrt\ngeplant"));
        QCOMPARE(planned.lines, QStringList({"U2"}));
        QCOMPARE(planned.stops, QList<int>({17, 18}));

        // Both places hold lines here, and the top-level "13A" wins over "U2" in the attributes.
        const Disruption news = Disruption::fromNews(object(R"({
            "refPoiCategoryId": 4, "name": "n1", "title": "Neu", "description": "Neu",
            "relatedLines": ["13A"], "relatedStops": [], "attributes": {"relatedLines": ["U2"], "rbls": [17]}})"));
        QCOMPARE(news.kind, DisruptionKind::news);
        QCOMPARE(news.name, QStringLiteral("n1"));
        QCOMPARE(news.description, QStringLiteral("Neu"));  // news keeps a description equal to the title
        QCOMPARE(news.lines, QStringList({"13A"}));
        QVERIFY(news.stops.isEmpty());  // relatedStops present, so rbls is not read

        // A bad character reference in an operator text no longer costs the item.
        const Disruption odd = Disruption::fromNews(object("{\"title\": \"T\", \"description\": \"A&#0;B &#196;\"}"));
        // The reference &#0; stands for no usable character and stays as written, while &#196;
        // later in the same text is still decoded to Ä.
        QCOMPARE(odd.description, QStringLiteral("A&#0;B Ä"));
    }

    // The `news` column chooses the parser: true for fromNews, false for fromTrafficInfo.
    void wrongTypesFailWithTheServerMessage_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("news");
        QTest::newRow("title number") << R"({"title": 5})" << false;
        QTest::newRow("name object") << R"({"name": {}})" << false;
        QTest::newRow("category text") << R"({"refTrafficInfoCategoryId": "1"})" << false;
        // A JSON number is not enough for a category: 1.5 is no integer and is refused like a
        // text.
        QTest::newRow("category fraction") << R"({"refTrafficInfoCategoryId": 1.5})" << false;
        QTest::newRow("attributes list") << R"({"attributes": []})" << false;
        QTest::newRow("time text") << R"({"time": "today"})" << false;
        QTest::newRow("reason number") << R"({"refTrafficInfoCategoryId": 1, "attributes": {"reason": 3}})" << false;
        QTest::newRow("news description list") << R"({"description": ["x"]})" << true;
        QTest::newRow("news status bool") << R"({"attributes": {"status": true}})" << true;
    }
    void wrongTypesFailWithTheServerMessage() {
        QFETCH(QString, json);
        QFETCH(bool, news);
        // Parse errors are not checked here. A broken literal in a traffic row would turn into an
        // empty object, which is accepted, and so end in the QFAIL below.
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        // Both languages are tried because the message must follow the language in force, not a
        // fixed text.
        for (const char* lang : {"en", "de"}) {
            useLanguage(QString::fromLatin1(lang));
            try {
                news ? Disruption::fromNews(o) : Disruption::fromTrafficInfo(o);
                QFAIL("accepted a member of the wrong type");
            } catch (const ReadError& e) {
                QCOMPARE(e.message(), pick(QStringLiteral("Unexpected response from the server."),
                                           QStringLiteral("Unerwartete Antwort vom Server.")));
            }
        }
    }

    // Expected values are 0 for an incident, 2 for works and 1 for neither. compareOrders shows
    // that the lower number sorts first.
    void urgency_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("urgency");
        QTest::newRow("incident word inside a word") << "Polizeieinsatz" << "" << 0;
        QTest::newRow("upper-case incident") << "UNFALL am Ring" << "" << 0;
        QTest::newRow("works") << "Gleisbauarbeiten" << "" << 2;
        QTest::newRow("works umlaut word") << "Baumaßnahme" << "" << 2;
        QTest::newRow("neither") << "Umleitung" << "Fahrt über Ring" << 1;
        // The title is judged first: "Bauarbeiten" settles it at 2, and the accident in the
        // description is not considered. The next row has a title without a known word, so there
        // the description decides.
        QTest::newRow("title works beats description incident") << "Bauarbeiten" << "nach Unfall" << 2;
        QTest::newRow("description decides when title is silent") << "Umleitung" << "wegen Signalstörung" << 0;
        QTest::newRow("multi-word incident") << "Person im Gleis" << "" << 0;
    }
    // Sets nothing but the two texts, so the rating has to come from their words.
    void urgency() {
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(int, urgency);
        Disruption d;
        d.title = title;
        d.description = description;
        QCOMPARE(d.urgency(), urgency);
    }

    void isActive() {
        // Holds the current time at noon, so `now` below and the time isActive() reads are the
        // same, which the check on equal bounds needs.
        ScopedVirtualClock clock(QDateTime(QDate(2025, 9, 3), QTime(12, 0)));
        const QDateTime now = clock.clock.now();
        Disruption d;
        // A missing start or end sets no limit, so a notice without dates is active.
        QVERIFY(d.isActive());
        d.start = now.addSecs(3600);
        QVERIFY(!d.isActive());
        // Clears the start again, so that the end a day ago is the one reason for being inactive.
        d.start = QDateTime();
        d.end = now.addDays(-1);
        QVERIFY(!d.isActive());
        d.start = now.addSecs(-60);
        d.end = now.addSecs(60);
        QVERIFY(d.isActive());
        // Both bounds count as inside: a notice that starts and ends exactly now is active.
        d.start = now;
        d.end = now;
        QVERIFY(d.isActive());
    }

    void compareOrders() {
        const QDateTime today(QDate(2025, 9, 3), QTime(8, 0));
        const Disruption u2 = notice("Umleitung U2", {"U2"}, today.addDays(-7));
        const Disruption bus = notice("Umleitung 13A", {"13A"}, today);
        const Disruption works = notice("Bauarbeiten", {"U2"}, today);
        const Disruption incident = notice("Unfall", {"5"}, today.addDays(-30));
        const Disruption undated = notice("Hinweis", {"5"}, QDateTime());

        // Urgency ranks above everything: the accident leads although it is 30 days old, and the
        // works come last although they are on the user's U2. Among the three notices of urgency
        // 1, the one on U2 goes ahead of the 13A, which started a week later, and the undated one
        // ends up behind both.
        QList<Disruption> list = {works, undated, bus, u2, incident};
        const QSet<QString> mine = {"U2"};
        std::stable_sort(list.begin(), list.end(),
                         [&](const Disruption& a, const Disruption& b) { return Disruption::compare(a, b, mine) < 0; });
        QStringList titles;
        for (const Disruption& d : list) titles << d.title;
        QCOMPARE(titles, QStringList({"Unfall", "Umleitung U2", "Umleitung 13A", "Hinweis", "Bauarbeiten"}));

        // Without `mine` the later start comes first; an undated notice sorts after dated ones.
        QVERIFY(Disruption::compare(bus, u2) < 0);
        QVERIFY(Disruption::compare(u2, undated) < 0);
        // A notice compared with itself must give 0; otherwise `compare < 0` would not be a valid
        // ordering for the sort.
        QCOMPARE(Disruption::compare(bus, bus, mine), 0);
        QVERIFY(u2.affectsAny(QStringList{"U1", "U2"}));
        QVERIFY(!bus.affectsAny(mine));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDisruption)
#include "test_disruption.moc"
