// Disruption card and tile: colours, labels, time texts and short titles.
#include <QSignalSpy>
#include <QtTest>

#include "l10n/l10n.h"
#include "virtual_clock.h"
#include "widgets/disruption_card.h"
#include "widgets/navigator.h"

namespace {
// A Tuesday in winter. The weekdays and dates expected in timeText_data are counted from it, so
// moving it means working out those texts again.
const QDateTime kNow(QDate(2026, 12, 15), QTime(14, 0));

// Titles that give each urgency: 0 incident, 1 other, 2 planned works.
const QString kTitle[] = {"Unfall", "Verspätungen", "Gleisarbeiten"};

// `urgency` is an index into kTitle and must be 0, 1 or 2. It is not stored in the notice:
// Disruption::urgency() finds it again from the words of the title.
Disruption notice(DisruptionKind kind, int urgency = 1, QStringList lines = {}) {
    Disruption d;
    d.kind = kind;
    d.title = kTitle[urgency];
    d.lines = lines;
    return d;
}
}  // namespace

// Labels, colours and short titles are checked through static functions on a plain Disruption; the
// two model classes are used where state, signals or the tile's own texts matter.
class TestDisruptionCard : public QObject {
    Q_OBJECT
private slots:
    // The rows check German first and switch to English at their end, so the next row depends on
    // German being set again.
    void cleanup() { useLanguage(QStringLiteral("de")); }

    // The tag follows the urgency in these rows: 0 gives AKUT, 1 STÖRUNG and 2 GEPLANT, whatever
    // the kind. The card label follows the kind and looks at the urgency for major and minor
    // notices.
    void categoriesAndAccents_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("urgency");
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QRgb>("cardAccent");
        QTest::addColumn<QRgb>("tileAccent");
        using K = DisruptionKind;
        // Written as alpha, red, green, blue. The leading FF means opaque and must be there,
        // because rgba() returns the alpha as well.
        const QRgb red = 0xFFC62828, amber = 0xFFB45309, violet = 0xFF5B36D6, slate = 0xFF5B6B88, blue = 0xFF1D6FE0;
        QTest::newRow("major planned") << int(K::major) << 2 << "GEPLANTE ARBEITEN" << "PLANNED WORK" << "GEPLANT" << amber << amber;
        QTest::newRow("major acute") << int(K::major) << 0 << "STÖRUNG · AKUT" << "DISRUPTION · ACUTE" << "AKUT" << red << red;
        QTest::newRow("major other") << int(K::major) << 1 << "STÖRUNG" << "DISRUPTION" << "STÖRUNG" << red << red;
        QTest::newRow("minor planned") << int(K::minor) << 2 << "GEPLANTE ARBEITEN" << "PLANNED WORK" << "GEPLANT" << amber << amber;
        // An acute minor notice keeps the calm label and the amber colour on the card; the tile's
        // tag is what shows the urgency.
        QTest::newRow("minor acute") << int(K::minor) << 0 << "HINWEIS" << "NOTICE" << "AKUT" << amber << amber;
        QTest::newRow("lift") << int(K::elevator) << 1 << "AUFZUG AUSSER BETRIEB" << "ELEVATOR OUT OF SERVICE" << "STÖRUNG" << violet << violet;
        // Planned works turn only the tile amber for kinds other than major and minor.
        QTest::newRow("lift planned works") << int(K::elevator) << 2 << "AUFZUG AUSSER BETRIEB" << "ELEVATOR OUT OF SERVICE" << "GEPLANT" << violet << amber;
        // "Planned" is part of the kind here, not of the urgency. The title rates 1, so the tag
        // still says STÖRUNG next to a card label that says GEPLANT.
        QTest::newRow("lift planned") << int(K::elevatorPlanned) << 1 << "AUFZUG · GEPLANT" << "ELEVATOR · PLANNED" << "STÖRUNG" << slate << slate;
        QTest::newRow("news") << int(K::news) << 1 << "INFO" << "INFO" << "STÖRUNG" << blue << blue;
    }
    void categoriesAndAccents() {
        QFETCH(int, kind);
        QFETCH(int, urgency);
        QFETCH(QString, de);
        QFETCH(QString, en);
        QFETCH(QString, tag);
        QFETCH(QRgb, cardAccent);
        QFETCH(QRgb, tileAccent);
        const Disruption d = notice(DisruptionKind(kind), urgency);
        // Makes sure the title really gives the urgency of the row. If this fails, the word rules
        // have changed, not the labels or colours below.
        QCOMPARE(d.urgency(), urgency);
        QCOMPARE(DisruptionCard::category(d), de);
        QCOMPARE(DisruptionTile::tag(d), tag);
        QCOMPARE(DisruptionCard::accent(d).rgba(), cardAccent);
        QCOMPARE(DisruptionTile::accent(d).rgba(), tileAccent);
        // The notice is not rebuilt: category() looks up its words when called, so the same object
        // now answers in English.
        useLanguage(QStringLiteral("en"));
        QCOMPARE(DisruptionCard::category(d), en);
    }

    // A start still ahead gives "ab". For a current notice the usual text is "seit" with the
    // start, but a lift whose end is near shows "bis" with the end instead. Today's date is left
    // out, and yesterday and tomorrow are named by word.
    void timeText_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("en");
        using K = DisruptionKind;
        const QDateTime none;
        // 4.5 hours are 16200 seconds, which takes 14:00 to 18:30 on the same day, so no date is
        // shown.
        QTest::newRow("start later today") << int(K::minor) << kNow.addSecs(4.5 * 3600) << none << "ab 18:30" << "from 18:30";
        QTest::newRow("start tomorrow") << int(K::elevator) << QDateTime(kNow.date().addDays(1), QTime(6, 0)) << none << "ab morgen 06:00" << "from tomorrow 06:00";
        // The end in two days is known but not shown, as this is no lift.
        QTest::newRow("current major") << int(K::major) << kNow.addSecs(-3600) << kNow.addDays(2) << "seit 13:00" << "since 13:00";
        QTest::newRow("current minor, since yesterday") << int(K::minor) << kNow.addDays(-1) << none << "seit gestern 14:00" << "since yesterday 14:00";
        QTest::newRow("lift ends in 10 days") << int(K::elevator) << kNow.addDays(-1) << kNow.addDays(10) << "bis Fr., 25. Dez. 14:00" << "until Fri, 25 Dec 14:00";
        // 60 days after 15 December is 13 February, and one hour less gives 13:00. This end is
        // still near enough to be shown, while the 90 days of the next row are too far and the
        // start is shown instead.
        QTest::newRow("lift ends in 59 days 23 h") << int(K::elevator) << none << kNow.addDays(60).addSecs(-3600) << "bis Sa., 13. Feb. 13:00" << "until Sat, 13 Feb 13:00";
        QTest::newRow("lift ends in 90 days") << int(K::elevator) << kNow.addDays(-2) << kNow.addDays(90) << "seit So., 13. Dez. 14:00" << "since Sun, 13 Dec 14:00";
        // An empty text in this table means that no text at all is expected; timeText() checks
        // that separately.
        QTest::newRow("lift without end or start") << int(K::elevator) << none << none << "" << "";
        // An end ten minutes in the past is still worded as "bis".
        QTest::newRow("lift ended") << int(K::elevator) << none << kNow.addSecs(-600) << "bis 13:50" << "until 13:50";
        QTest::newRow("news from the future") << int(K::news) << kNow.addSecs(60) << none << "ab 14:01" << "from 14:01";
    }
    void timeText() {
        QFETCH(int, kind);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, de);
        QFETCH(QString, en);
        Disruption d = notice(DisruptionKind(kind));
        d.start = start;
        d.end = end;
        QCOMPARE(disruptionTimeText(d, kNow).value_or(QString()), de);
        // value_or() makes a missing text and an empty one look alike, so this line insists on
        // std::nullopt when there is nothing to say.
        QCOMPARE(disruptionTimeText(d, kNow).has_value(), !de.isEmpty());
        useLanguage(QStringLiteral("en"));
        QCOMPARE(disruptionTimeText(d, kNow).value_or(QString()), en);
    }

    // The part before the colon is removed when it names nothing but lines of the notice itself;
    // otherwise the whole title stays.
    void shortTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own lines") << "U1, U4: Kurzführung" << QStringList{"U1", "U4"} << "Kurzführung";
        // U4 is not among the notice's lines, so cutting the prefix would lose information.
        QTest::newRow("a line that is not its own") << "U1, U4: Kurzführung" << QStringList{"U1"} << "U1, U4: Kurzführung";
        // Commas, slashes and the word "und" separate names: this prefix splits into 13A, 14A and
        // 5, all of which belong to the notice.
        QTest::newRow("und and slashes") << "13A und 14A/5: Umleitung" << QStringList{"13A", "14A", "5"} << "Umleitung";
        QTest::newRow("case matters") << "u1: Kurzführung" << QStringList{"U1"} << "u1: Kurzführung";
        QTest::newRow("colon at 33") << QString(31, 'x') + " U1: Text" << QStringList{"U1"} << QString(31, 'x') + " U1: Text";
        // "U1" and 30 spaces put the colon at index 32, counted from 0. The prefix is still
        // accepted, and the spaces don't count as part of the line name.
        QTest::newRow("colon at 32") << "U1" + QString(30, ' ') + ": Text" << QStringList{"U1"} << "Text";
        // An empty prefix names no line, so nothing is cut, not even the colon.
        QTest::newRow("colon at 0") << ": Text" << QStringList{"U1"} << ": Text";
        // Cutting here would leave an empty title.
        QTest::newRow("nothing after the colon") << "U1:" << QStringList{"U1"} << "U1:";
        QTest::newRow("no colon") << "Umleitung" << QStringList{"U1"} << "Umleitung";
    }
    void shortTitle() {
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        QFETCH(QString, expected);
        Disruption d = notice(DisruptionKind::major);
        d.title = title;
        d.lines = lines;
        QCOMPARE(DisruptionTile::shortTitle(d), expected);
    }

    // Lines are shown in line order: three badges and "+1"; the button names one line.
    void linesAndButton() {
        ScopedVirtualClock time(kNow);
        DisruptionCardModel card;
        // Handed over out of order on purpose. Sorted, they are U1, U2, 5 and 13A: three become
        // badges and the 13A is the one counted in "+1".
        card.setDisruption(notice(DisruptionKind::major, 1, {"13A", "5", "U2", "U1"}));
        QCOMPARE(card.badgeLines(), QStringList({"U1", "U2", "5"}));
        QCOMPARE(card.moreLines(), QStringLiteral("+1"));
        QCOMPARE(card.lineButtonLabel(), QStringLiteral("Linien ansehen"));

        // Created before the call, because a spy records only signals sent after it exists.
        // Navigator is one shared instance, so the card needs no link to it.
        QSignalSpy lines(Navigator::instance(), &Navigator::lineRequested);
        card.openFirstLine();
        // The first line in sorted order is requested, not the 13A that came first in the input.
        QCOMPARE(lines.first(), QVariantList({"U1", "", 0}));

        card.setDisruption(notice(DisruptionKind::major, 1, {"U6"}));
        QCOMPARE(card.lineButtonLabel(), QStringLiteral("Linie U6 ansehen"));
        // The label follows the language without a new setDisruption().
        useLanguage(QStringLiteral("en"));
        QCOMPARE(card.lineButtonLabel(), QStringLiteral("View line U6"));
        // A minor notice gets no button even with a line, and a major one gets none without lines.
        QCOMPARE(DisruptionCard::lineButtonLabel(notice(DisruptionKind::minor, 1, {"U6"})), QString());
        QCOMPARE(DisruptionCard::lineButtonLabel(notice(DisruptionKind::major, 1, {})), QString());
    }

    // A card opens only while it leaves text out, which its view reports, and closes again;
    // "Show more" and the expand icon follow. A notice whose description equalled its title
    // has none, and its long title is what is cut.
    void expanding() {
        DisruptionCardModel card;
        Disruption d = notice(DisruptionKind::minor);
        d.title = "Haltestelle Stadionbrücke im Rahmen des Straßenbahn-Neubaus der Linie 18 aufgelassen";
        d.description.clear();
        card.setDisruption(d);
        // Everything shows: nothing to open, a tap changes nothing.
        QVERIFY(!card.expandable() && !card.showMore() && !card.expandIcon());
        card.toggle();
        QVERIFY(!card.expanded());

        // Plays the part of the view, which measures the text and reports whether the closed card
        // leaves some out.
        card.setTextCut(true);
        QVERIFY(card.expandable() && card.showMore() && card.expandIcon());
        card.toggle();
        QVERIFY(card.expanded());
        QVERIFY(!card.showMore());
        // Open, the view cuts nothing; the closed card still would.
        card.setTextCut(false);
        // While the card is open, a report of "nothing cut" is not taken over. Otherwise
        // expandable() would turn false and, since toggle() does nothing on such a card, it could
        // not be closed again.
        QVERIFY(card.expandable() && card.textCut());
        card.toggle();
        QVERIFY(!card.expanded());
        QVERIFY(card.showMore());
        // Closed in a wider card, the text fits: the card no longer opens.
        card.setTextCut(false);
        // Now the card is closed, so the same report counts and removes the way to open it.
        QVERIFY(!card.expandable() && !card.expandIcon());
        card.toggle();
        QVERIFY(!card.expanded());
    }

    // The expanded state survives a new notice; initiallyExpanded is read only once.
    void expandedStateSurvivesNewInput() {
        DisruptionCardModel card;
        card.setInitiallyExpanded(true);
        Disruption d = notice(DisruptionKind::major);
        d.description = QString(200, 'a');
        card.setDisruption(d);
        QVERIFY(card.expanded());
        // Closes the card although no view has reported any cut text, so the later checks start
        // from a state the user chose.
        card.toggle();
        card.setInitiallyExpanded(true);
        d.title = "Neu";
        // The new title makes this a different notice, so the call isn't skipped as a repetition,
        // and the card still has to stay closed.
        card.setDisruption(d);
        QVERIFY(!card.expanded());
    }

    // The same notice handed again (a reload) signals nothing; a changed one does.
    void anEqualNoticeChangesNothing() {
        DisruptionCardModel card;
        DisruptionTileModel tile;
        const Disruption d = notice(DisruptionKind::minor, 1, {"U1"});
        card.setDisruption(d);
        tile.setDisruption(d);
        // The spies are set up after the first notice, so its change signals are not counted.
        QSignalSpy cardChanges(&card, &DisruptionCardModel::changed), tileChanges(&tile, &DisruptionTileModel::changed);
        card.setDisruption(d);
        tile.setDisruption(d);
        // Neither count can be negative, so a sum of 0 proves that both models stayed silent.
        QCOMPARE(cardChanges.size() + tileChanges.size(), 0);
        Disruption other = d;
        other.title = QStringLiteral("U1: Umleitung");
        card.setDisruption(other);
        tile.setDisruption(other);
        QCOMPARE(cardChanges.size(), 1);
        QCOMPARE(tileChanges.size(), 1);
    }

    void compactLiftAndTile() {
        // Needed because disruptionTimeText() without a second argument and the tile's header take
        // the current time from the clock.
        ScopedVirtualClock time(kNow);
        Disruption lift = notice(DisruptionKind::elevator);
        lift.title = "Praterstern: Aufzug zu U1";
        lift.description = "Bahnsteig Richtung Leopoldau";
        lift.end = kNow.addDays(1);
        QCOMPARE(DisruptionCard::compactHeading(lift), QStringLiteral("Aufzug außer Betrieb"));
        // Title, description and time text are joined with a middle dot. The end is one day after
        // kNow, hence "bis morgen 14:00".
        QCOMPARE(DisruptionCard::compactBody(lift, disruptionTimeText(lift)),
                 QStringLiteral("Praterstern: Aufzug zu U1 · Bahnsteig Richtung Leopoldau · bis morgen 14:00"));
        useLanguage(QStringLiteral("en"));
        QCOMPARE(DisruptionCard::compactHeading(lift), QStringLiteral("Elevator out of service"));

        // Urgency 2 chooses the title "Gleisarbeiten", and that word alone makes the tile planned.
        Disruption works = notice(DisruptionKind::major, 2, {"U4"});
        works.description = "  Ersatzverkehr  \nZweite Zeile";
        works.start = kNow.addDays(1);
        DisruptionTileModel tile;
        tile.setDisruption(works);
        QVERIFY(tile.planned());
        QCOMPARE(tile.header(), QStringLiteral("PLANNED · from tomorrow 14:00"));
        // The tile takes the first line of the description without its outer spaces and leaves the
        // second line out.
        QCOMPARE(tile.firstLine(), QStringLiteral("Ersatzverkehr"));
    }
};

// No window is created: the tests use models and plain functions, so a core application is enough.
QTEST_GUILESS_MAIN(TestDisruptionCard)
#include "test_disruption_card.moc"
