/*
 * Checks the station, route and journey models as plain values, with no window: parsing a compact
 * JSON array, identity, distance, walking time and the lookups by stop and direction name. Each
 * test builds its own input, so they can run alone or in any order. Only the direction lookup has
 * named data rows; the other tables are local arrays.
 */
#include <QJsonDocument>
#include <QtTest>

#include "models/journey.h"
#include "models/line_route.h"
#include "models/station.h"
#include "utils/read_error.h"

class TestStation : public QObject {
    Q_OBJECT
private slots:
    void fromCompact() {
        const Station s = Station::fromCompact(
            QJsonDocument::fromJson(R"([60201198, "Stephansplatz", 48, 16.37, ["U1", "U3"]])").array());
        QCOMPARE(s.diva, 60201198);
        QCOMPARE(s.name, QStringLiteral("Stephansplatz"));
        QCOMPARE(s.lat, 48.0);
        QCOMPARE(s.lines, QStringList({"U1", "U3"}));

        // Each entry breaks the array's types, length or range. 3000000000 is a whole number but
        // above the int limit of 2147483647, so it must be refused, not wrapped.
        const char* bad[] = {
            R"(["60201198", "A", 48, 16, []])", R"([1.5, "A", 48, 16, []])", R"([1, 2, 48, 16, []])",
            R"([1, "A", "48", 16, []])",       R"([1, "A", 48, 16, "U1"])", R"([1, "A", 48, 16, [1]])",
            R"([1, "A", 48, 16])",             R"([])",
            R"([1, null, 48, 16, []])",        R"([1, "A", 48, 16, [null]])",
            R"([3000000000, "A", 48, 16, []])", R"([1, "A", null, 16, []])",
        };
        for (const char* json : bad) {
            QVERIFY_THROWS_EXCEPTION(ReadError, Station::fromCompact(QJsonDocument::fromJson(json).array()));
        }
    }

    void identityAndDistance() {
        Station a{1, "A", 48.0, 16.0, {"U1"}};
        // Only the diva decides identity: b differs in all else yet equals a. Equal stations must
        // also hash alike, or a QSet could hold both.
        Station b{1, "B", 0, 0, {}};
        Station c{2, "A", 48.0, 16.0, {"U1"}};
        QCOMPARE(a, b);
        QVERIFY(!(a == c));
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(std::abs(a.distanceTo(49.0, 16.0) - 111194.9) < 1.0);
    }

    void walkMinutes() {
        // Minutes stay within 1 to 999, and the step to 2 lies between 61.5 and 61.6 m. NaN and
        // infinity give the upper bound.
        const struct {
            double metres;
            int minutes;
        } rows[] = {{0, 1}, {100, 2}, {61.5, 1}, {61.6, 2}, {100000, 999}, {-50, 1}, {NAN, 999}, {INFINITY, 999}};
        for (const auto& r : rows) QCOMPARE((NearbyStation{{}, r.metres}.walkMinutes()), r.minutes);
    }

    void directionFor_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("towards");
        QTest::addColumn<int>("index");
        const QStringList u1 = {"Leopoldau", "Oberlaa"};
        QTest::newRow("plain") << u1 << "Oberlaa" << 1;
        QTest::newRow("towards longer, punctuation and case") << u1 << "U1 OBERLAA." << 1;
        QTest::newRow("name longer") << QStringList{"Wien Hütteldorf", "Ottakring"} << "Hütteldorf" << 0;
        // ß is not folded to ss, so nothing matches and index 0 is the fallback.
        QTest::newRow("umlaut kept") << QStringList{"Schottentor", "Nußdorfer Straße"} << "Nussdorfer Strasse" << 0;
        QTest::newRow("umlaut matched") << QStringList{"Schottentor", "Nußdorfer Straße"} << "Nußdorfer Str" << 1;
        QTest::newRow("no match") << u1 << "Karlsplatz" << 0;
        QTest::newRow("empty towards skips empty names") << QStringList{"--", "Oberlaa"} << "" << 1;
        // 0 comes back even without directions, so it does not prove that an entry exists.
        QTest::newRow("no directions") << QStringList{} << "Oberlaa" << 0;
    }
    void directionFor() {
        QFETCH(QStringList, names);
        QFETCH(QString, towards);
        QFETCH(int, index);
        LineRoute route{"U1", {}};
        for (const QString& n : names) route.directions.append(LineDirection{n, {}});
        QCOMPARE(route.directionFor(towards), index);
    }

    void journeyHelpers() {
        Journey j;
        j.kind = LineKind::tram;
        // B and C share diva 7, so the lookup must return the first.
        j.stops = {JourneyStop{"A", std::nullopt, {}, {}, {}, {}}, JourneyStop{"B", 7, {}, {}, {}, {}},
                   JourneyStop{"C", 7, {}, {}, {}, {}}};
        QCOMPARE(j.indexOfDiva(7), 1);
        QCOMPARE(j.indexOfDiva(8), -1);
        QVERIFY(!j.scheduleOnly());
        j.kind = LineKind::sbahn;
        QVERIFY(j.scheduleOnly());
        j.kind = LineKind::bus;
        j.tripName = "REX 7";
        QVERIFY(j.scheduleOnly());
        QCOMPARE(Journey{}.indexOfDiva(0), -1);
    }
};

QTEST_GUILESS_MAIN(TestStation)
#include "test_station.moc"
