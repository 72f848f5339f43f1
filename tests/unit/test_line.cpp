/*
 * Pins down how a line's name turns into a kind, a style, a place in the sort order and a label.
 * Most tests either ask Lines about a bare name or first put JSON through object() into
 * Lines::registerStyles(). The registered styles and the current language outlive a test, so
 * init() empties the registry beforehand and cleanup() goes back to German. A function ending in
 * _data supplies the rows for the test of the same name.
 */
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

#include "l10n/l10n.h"
#include "models/line.h"
#include "utils/read_error.h"


namespace {
// Text that isn't valid JSON, or whose root is not an object, yields an empty object, so a typo in
// a literal shows up as missing styles and not as a parse error.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }
}  // namespace

class TestLine : public QObject {
    Q_OBJECT
private slots:
    void init() { Lines::clearForTesting(); }
    void cleanup() { useLanguage(QStringLiteral("de")); }

    void guessKind_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<LineKind>("kind");
        QTest::newRow("U1") << "U1" << LineKind::metro;
        QTest::newRow("U6") << "U6" << LineKind::metro;
        QTest::newRow("U7 matches no pattern") << "U7" << LineKind::bus;
        QTest::newRow("N6") << "N6" << LineKind::night;
        QTest::newRow("n25 is case-sensitive") << "n25" << LineKind::bus;
        QTest::newRow("S45") << "S45" << LineKind::sbahn;
        QTest::newRow("REX7") << "REX7" << LineKind::train;
        QTest::newRow("RJX") << "RJX" << LineKind::train;
        QTest::newRow("R") << "R" << LineKind::train;
        // One trailing letter takes the name out of the train pattern. Bare digits depend on their
        // count: 49 is a tram, 100 a bus. What fits no pattern ends as a bus.
        QTest::newRow("REX7a") << "REX7a" << LineKind::bus;
        QTest::newRow("13A") << "13A" << LineKind::bus;
        QTest::newRow("49") << "49" << LineKind::tram;
        QTest::newRow("D") << "D" << LineKind::tram;
        QTest::newRow("100") << "100" << LineKind::bus;
        QTest::newRow(" 49 is not trimmed") << " 49" << LineKind::bus;
        QTest::newRow("empty") << "" << LineKind::bus;
    }
    void guessKind() {
        QFETCH(QString, name);
        QFETCH(LineKind, kind);
        QCOMPARE(Lines::guessKind(name), kind);
    }

    void kindMappings() {
        // A known type beats the name: N6 sent as ptBusCity is a bus, though its name alone gives
        // night. With no type, or an unknown one such as ptFerry, the name is guessed.
        const struct {
            std::optional<QString> type;
            const char* name;
            LineKind kind;
        } realtime[] = {
            {"ptMetro", "X", LineKind::metro},       {"ptTramWLB", "WLB", LineKind::wlb},
            {"ptTramVRT", "1", LineKind::tram},      {"ptBusNight", "N6", LineKind::night},
            {"ptBusCity", "N6", LineKind::bus},      {"ptTrainS", "S1", LineKind::sbahn},
            {"ptTrainR", "S1", LineKind::train},     {std::nullopt, "U4", LineKind::metro},
            {"ptFerry", "13A", LineKind::bus},
        };
        for (const auto& r : realtime)
            QCOMPARE(Lines::kindFromRealtime(r.type, QString::fromLatin1(r.name)), r.kind);

        // Code 0 makes S1 a train against its name, but a code can also need the name: 4 gives wlb
        // for BB and tram for 62. An absent or unknown code falls back to guessing, so 42 with D
        // is a tram.
        const struct {
            std::optional<int> code;
            const char* name;
            LineKind kind;
        } efa[] = {
            {0, "S1", LineKind::train},  {1, "R", LineKind::sbahn},    {2, "X", LineKind::metro},
            {4, "BB", LineKind::wlb},    {3, "WLB", LineKind::wlb},    {4, "62", LineKind::tram},
            {5, "N38", LineKind::night}, {10, "13A", LineKind::bus},   {7, "N", LineKind::bus},
            {99, "", LineKind::walk},    {100, "", LineKind::walk},    {std::nullopt, "S2", LineKind::sbahn},
            {42, "D", LineKind::tram},
        };
        for (const auto& e : efa) QCOMPARE(Lines::kindFromEfa(e.code, QString::fromLatin1(e.name)), e.kind);
    }

    void stylesWithoutRegistry() {
        // U3 stays a metro with its own colours even when the caller passes tram. For 5 the passed
        // kind wins: walk replaces the guessed tram, and the background follows it.
        const struct {
            const char* name;
            std::optional<LineKind> kind;
            LineStyle style;
        } rows[] = {
            {"U1", std::nullopt, {LineKind::metro, 0xFFE3000F, 0xFFFFFFFF}},
            {"U2", std::nullopt, {LineKind::metro, 0xFFA862A4, 0xFFFFFFFF}},
            {"U3", LineKind::tram, {LineKind::metro, 0xFFEF7C00, 0xFFFFFFFF}},
            {"U4", std::nullopt, {LineKind::metro, 0xFF319F49, 0xFFFFFFFF}},
            {"U5", std::nullopt, {LineKind::metro, 0xFF2A9EA3, 0xFFFFFFFF}},
            {"U6", std::nullopt, {LineKind::metro, 0xFF9D6830, 0xFFFFFFFF}},
            {"U7", std::nullopt, {LineKind::bus, 0xFF0A295D, 0xFFFFFFFF}},
            {"N66", std::nullopt, {LineKind::night, 0xFF0A295D, 0xFFFFED00}},
            {"5", std::nullopt, {LineKind::tram, 0xFFC00808, 0xFFFFFFFF}},
            {"5", LineKind::walk, {LineKind::walk, 0xFF8A8FA3, 0xFFFFFFFF}},
            {"S7", std::nullopt, {LineKind::sbahn, 0xFF0089C4, 0xFFFFFFFF}},
        };
        for (const auto& r : rows) QCOMPARE(Lines::style(QString::fromLatin1(r.name), r.kind), r.style);
    }

    void registerStyles() {
        // The three strings are kind, background and text colour. Unusable text inside a string is
        // tolerated and falls back to a default, whereas a value of the wrong shape throws, as
        // registerRejectsMalformedValues() shows.
        Lines::registerStyles(object(R"({
            "U1": ["tram", "000000", "000000"],
            "WLB": ["wlb", "0A295D", "ffffff"],
            "X9": ["weird", "12345G", "12 345"],
            "S7": ["sbahn", "123456", "-FFFFF"]
        })"));
        // The entry supplies the kind and the text colour, but U1 keeps its own background in
        // place of the registered 000000.
        QCOMPARE(Lines::style("U1"), LineStyle(LineKind::tram, 0xFFE3000F, 0xFF000000));
        QCOMPARE(Lines::style("WLB", LineKind::bus), LineStyle(LineKind::wlb, 0xFF0A295D, 0xFFFFFFFF));
        QCOMPARE(Lines::style("X9"), LineStyle(LineKind::bus, 0xFF0A295D, 0xFFFFFFFF));
        // A sign must not pass as part of a hex number: -FFFFF is six characters long, yet the
        // text colour becomes white while the valid background stays.
        QCOMPARE(Lines::style("S7"), LineStyle(LineKind::sbahn, 0xFF123456, 0xFFFFFFFF));
        QCOMPARE(Lines::guessKind("WLB"), LineKind::wlb);

        // A later file replaces an entry of the same name.
        Lines::registerStyles(object(R"({"S7": ["train", "E2002A", "FFFFFF"]})"));
        QCOMPARE(Lines::style("S7").kind(), LineKind::train);
    }

    void registeringResetsGuessMemo() {
        // These two calls have to come before the registration, so that X9 has already been
        // guessed as a bus; without them a stale memo would go unnoticed below.
        QCOMPARE(Lines::guessKind("X9"), LineKind::bus);
        QVERIFY(Lines::compare("X9", "1") > 0);  // bus after tram
        Lines::registerStyles(object(R"({"X9": ["metro", "123456", "FFFFFF"]})"));
        QCOMPARE(Lines::guessKind("X9"), LineKind::metro);
        QVERIFY(Lines::compare("X9", "1") < 0);
    }

    void registerRejectsMalformedValues() {
        // Too few items, a value that is no array, and a number in place of a colour string.
        // QJsonObject walks its keys in sorted order, so A1 is stored before B1 throws.
        const char* bad[] = {R"({"A1": ["bus", "000000", "FFFFFF"], "B1": ["bus", "000000"]})",
                             R"({"A1": ["bus", "000000", "FFFFFF"], "B1": "bus"})",
                             R"({"A1": ["bus", "000000", "FFFFFF"], "B1": ["bus", 1, "FFFFFF"]})"};
        for (const char* json : bad) {
            // init() doesn't run between passes of a loop, and an A1 left from the previous pass
            // would satisfy the last check by itself.
            Lines::clearForTesting();
            useLanguage(QStringLiteral("en"));
            try {
                Lines::registerStyles(object(json));
                QFAIL("accepted a malformed value");
            } catch (const ReadError& e) {
                QCOMPARE(e.message(), QStringLiteral("Unexpected response from the server."));
            }
            QCOMPARE(Lines::style("A1").background(), 0xFF000000u);  // registered before the bad one
        }
    }

    void compareOrdersTheSample() {
        Lines::registerStyles(object(R"({"WLB": ["wlb", "0A295D", "FFFFFF"]})"));
        // Kind ranks first, then the number by value, so S7 precedes S45 and 2A precedes 13A.
        // Within a kind, numbered names come before those without a number, which puts 71 ahead of
        // D.
        const QStringList expected = {"U1", "U2", "U6", "S7", "S45", "WLB", "2",  "71",
                                      "D",  "O",  "2A", "13A", "13B", "N6", "N25", "REX7"};
        QStringList names = expected;
        QRandomGenerator rng(7);
        for (int round = 0; round < 5; ++round) {
            std::shuffle(names.begin(), names.end(), rng);
            QStringList sorted = names;
            Lines::sort(sorted);
            QCOMPARE(sorted, expected);
            std::sort(names.begin(), names.end(), Lines::lessThan);
            QCOMPARE(names, expected);
        }
    }

    // The sort's keys, worked out once per name, order exactly as compare() does pairwise.
    void sortAgreesWithCompareOnTrickyNames() {
        Lines::registerStyles(object(R"({"WLB": ["wlb", "0A295D", "FFFFFF"], "X9": ["metro", "123456", "FFFFFF"],
                                         "9": ["night", "123456", "FFFFFF"]})"));
        const QStringList names = {
            "N007", "N7", "N8", "N07", "13A", "13a", "13B", "013A", "Z1", QString::fromUtf8("Ä1"), "A",
            "S99999999999999999999", "S100000000000000000000", "S00000000000000000000012", "S13", "S0", "S00",
            "", "0", "00", "1", "10", "2", "X9", "9", "WLB", "U1", "U6", "U7", "U10", "REX", "R", "REX7",
            "a1b2", "a1b3", "b1a", "13A", "N25", "n25", " 49", "49", "D", "O", "100", "VAL", "12345678901234567890"};
        QRandomGenerator rng(11);
        QStringList shuffled = names;
        for (int round = 0; round < 8; ++round) {
            std::shuffle(shuffled.begin(), shuffled.end(), rng);
            QStringList bySort = shuffled;
            Lines::sort(bySort);
            QStringList byCompare = shuffled;
            // stable_sort keeps names that compare equal in their shuffled order, so the expected
            // list follows from lessThan() and the shuffle alone.
            std::stable_sort(byCompare.begin(), byCompare.end(), Lines::lessThan);
            QCOMPARE(bySort, byCompare);
        }
    }

    void compare_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("same number, text order") << "13A" << "13B" << -1;
        QTest::newRow("numbered line first") << "1" << "D" << -1;
        QTest::newRow("metro before tram") << "U6" << "1" << -1;
        QTest::newRow("leading zeros read as the number") << "N007" << "N8" << -1;
        // Both numbers are 7, so the texts decide, and the character 0 after N is lower than 7.
        QTest::newRow("equal numbers fall back to code units") << "N007" << "N7" << -1;
        QTest::newRow("code units, not case-folded") << "13A" << "13a" << -1;
        QTest::newRow("code units, not locale") << "Z1" << QString::fromUtf8("Ä1") << -1;
        QTest::newRow("identical") << "13A" << "13A" << 0;
        QTest::newRow("huge numbers by length") << "S99999999999999999999" << "S100000000000000000000" << -1;
        // Leading zeros don't count towards the length: what remains is 12, which is below 13.
        QTest::newRow("huge number with zeros") << "S00000000000000000000012" << "S13" << -1;
        QTest::newRow("huge number vs small") << "S123456789012345678901234567890" << "S45" << 1;
    }
    void compare() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        QCOMPARE(Lines::compare(a, b), sign);
        // Exact values are compared, so compare() has to return -1, 0 or 1 for these rows, and
        // swapping the arguments has to flip the sign.
        QCOMPARE(Lines::compare(b, a), -sign);
    }

    void kindLabelsOrderAndNames() {
        // Walk and other share rank 9, so order() can't tell these two apart, and the ranks can't
        // serve as a gapless index.
        const struct {
            LineKind kind;
            const char* en;
            const char* de;
            int order;
            const char* name;
        } rows[] = {
            {LineKind::metro, "Metro", "U-Bahn", 0, "metro"},   {LineKind::tram, "Tram", "Bim", 3, "tram"},
            {LineKind::bus, "Bus", "Bus", 4, "bus"},            {LineKind::night, "Nightline", "Nightline", 5, "night"},
            {LineKind::wlb, "Badner Bahn", "Badner Bahn", 2, "wlb"}, {LineKind::sbahn, "S-Bahn", "S-Bahn", 1, "sbahn"},
            {LineKind::train, "Train", "Zug", 6, "train"},      {LineKind::walk, "Walk", "Fußweg", 9, "walk"},
            {LineKind::other, "Line", "Linie", 9, "other"},
        };
        for (const auto& r : rows) {
            useLanguage(QStringLiteral("en"));
            QCOMPARE(label(r.kind), QString::fromUtf8(r.en));
            useLanguage(QStringLiteral("de"));
            QCOMPARE(label(r.kind), QString::fromUtf8(r.de));
            QCOMPARE(order(r.kind), r.order);
            QCOMPARE(kindName(r.kind), QString::fromLatin1(r.name));
            QCOMPARE(LineKinds::kindFromName(kindName(r.kind)), std::optional(r.kind));
        }
        QCOMPARE(LineKinds::kindFromName("Metro"), std::nullopt);
        QCOMPARE(icon(LineKind::sbahn), icon(LineKind::train));
        QCOMPARE(icon(LineKind::wlb), icon(LineKind::train));
        QVERIFY(icon(LineKind::tram) != icon(LineKind::bus));
    }
};

QTEST_GUILESS_MAIN(TestLine)
#include "test_line.moc"
