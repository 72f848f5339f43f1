// Station card states, alert chips and the place tile.
#include <QSignalSpy>
#include <QtTest>

#include "l10n/l10n.h"
#include "virtual_clock.h"
#include "widgets/navigator.h"
#include "widgets/keyed_rows.h"
#include "widgets/station_card.h"

namespace {
// Boards are stamped with this fixed time and count their departures from it, so no result depends
// on when the test runs.
const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 0));

// Stands in for the favourites store: isFavorite and a change signal.
class Favorites : public QObject {
    Q_OBJECT
public:
    QSet<int> ids;
    int asked = 0;
    // The card gets this object as a plain QObject, so the method has to be reachable by name
    // through the meta-object; without Q_INVOKABLE it would not be found.
    Q_INVOKABLE bool isFavorite(int diva) {
        ++asked;
        return ids.contains(diva);
    }
    // QSet::remove returns false when the id was absent, and only then is it inserted. The signal
    // comes after the change and carries no id, so a listener that asks again reads the new value.
    void toggle(int diva) {
        if (!ids.remove(diva)) ids.insert(diva);
        emit changed();
    }
signals:
    void changed();
};

Station praterstern() {
    Station s;
    s.diva = 60201040;
    s.name = "Praterstern";
    s.lat = 48.2187;
    s.lon = 16.3925;
    s.lines = {"U1", "U2", "5", "80A"};
    return s;
}

StationMonitorView board(int groups, QList<Disruption> notices = {}) {
    auto m = std::make_shared<StationMonitor>();
    m->fetchedAt = kNow;
    for (int i = 0; i < groups; ++i) {
        auto l = std::make_shared<LineDepartures>();
        l->line = QString::number(i + 1);
        l->towards = "Ziel";
        Departure d;
        d.planned = kNow.addSecs(60 * (groups - i));
        l->departures << d;
        m->lines << l;
    }
    m->disruptions = notices;
    return StationMonitorView(m);
}

Disruption notice(DisruptionKind kind, const QString& title) {
    Disruption d;
    d.kind = kind;
    d.title = title;
    return d;
}
}  // namespace

// Drives the models behind the card and the place tile through their setters and reads back what
// they would show, with no QML item loaded.
class TestStationCard : public QObject {
    Q_OBJECT
private slots:
    // The language is shared by the whole process and some tests end in English. QtTest runs this
    // after each data row too, which the German texts of the next alertChips row rely on.
    void cleanup() { useLanguage(QStringLiteral("de")); }

    void states_data() {
        QTest::addColumn<int>("groups");  // -1: no board
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("hasLines");
        QTest::addColumn<bool>("placeholders");
        QTest::addColumn<QString>("status");
        // 12 where a status text closes the card, 4 where placeholders or rows follow the header.
        QTest::addColumn<int>("headerBottom");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("showAll");
        QTest::newRow("no board") << -1 << false << false << false << "Tippen für Abfahrten" << 12 << 0 << "";
        QTest::newRow("no board, loading") << -1 << true << false << true << "" << 4 << 0 << "";
        QTest::newRow("empty board") << 0 << false << false << false << "Gerade keine Abfahrten" << 12 << 0 << "";
        // Loading brings placeholders only while there is no board; an empty board keeps its text
        // during a refresh.
        QTest::newRow("empty board, loading") << 0 << true << false << false << "Gerade keine Abfahrten" << 12 << 0 << "";
        // The text counts all 7 directions, not the 4 hidden ones. With exactly 3, as in the next
        // row, nothing is hidden and the text is empty.
        QTest::newRow("7 groups") << 7 << false << true << false << "" << 4 << 3 << "Alle 7 Richtungen anzeigen";
        QTest::newRow("3 groups") << 3 << false << true << false << "" << 4 << 3 << "";
    }
    void states() {
        QFETCH(int, groups);
        QFETCH(bool, loading);
        QFETCH(bool, hasLines);
        QFETCH(bool, placeholders);
        QFETCH(QString, status);
        QFETCH(int, headerBottom);
        QFETCH(int, rows);
        QFETCH(QString, showAll);
        StationCardModel card;
        card.setStation(praterstern());
        card.setRows(3);
        card.setLoading(loading);
        if (groups >= 0) card.setMonitor(board(groups));
        QCOMPARE(card.hasLines(), hasLines);
        QCOMPARE(card.placeholders(), placeholders);
        QCOMPARE(card.status(), status);
        QCOMPARE(card.headerBottom(), headerBottom);
        QCOMPARE(card.groups().size(), rows);
        QCOMPARE(card.showAll(), showAll);
    }

    // The rows are keyed by line and direction: the same board handed again (its feed's
    // loading flag moved) signals nothing, and a new board with the same lines changes the
    // rows in place, so their delegates stay.
    void rowsStayOverANewBoard() {
        StationCardModel card;
        card.setRows(3);
        // Kept in a variable because the same board has to be handed over again below; a second
        // board(3) would count as a new one.
        const StationMonitorView first = board(3);
        card.setMonitor(first);
        KeyedRows* rows = card.groupRows();
        QCOMPARE(rows->count(), 3);
        // The spies are attached after the first fill, so its signals are not counted.
        QSignalSpy changed(&card, &StationCardModel::changed), data(rows, &QAbstractItemModel::dataChanged),
            inserted(rows, &QAbstractItemModel::rowsInserted), removed(rows, &QAbstractItemModel::rowsRemoved),
            reset(rows, &QAbstractItemModel::modelReset);
        card.setMonitorValue(QVariant::fromValue(first));
        card.setDistance(QVariant());
        QCOMPARE(changed.size() + data.size(), 0);
        // The new board has the same keys, so each of the 3 rows reports changed data. An insert,
        // a removal or a reset would make a view rebuild its delegates.
        card.setMonitor(board(3));
        QCOMPARE(data.size(), 3);
        QCOMPARE(inserted.size() + removed.size() + reset.size(), 0);
    }

    // Soonest first: the board lists later departures first.
    void rowsSoonestFirst() {
        StationCardModel card;
        // A limit above the 3 groups, so that the order is tested without any row being cut off.
        card.setRows(5);
        card.setMonitor(board(3));
        const QVariantList groups = card.groups();
        QCOMPARE(groups.first().value<LineDeparturesView>().line(), QStringLiteral("3"));
        QCOMPARE(groups.last().value<LineDeparturesView>().line(), QStringLiteral("1"));
        useLanguage(QStringLiteral("en"));
        QCOMPARE(StationCard::showAllText(7, 3), QStringLiteral("Show all 7 directions"));
    }

    void alertChips_data() {
        QTest::addColumn<QList<Disruption>>("notices");
        // An empty text means that the chip must be absent; the has-flags are checked against the
        // same columns.
        QTest::addColumn<QString>("major");
        QTest::addColumn<QString>("lifts");
        using K = DisruptionKind;
        QTest::newRow("two majors: the first") << QList{notice(K::major, "Erste"), notice(K::major, "Zweite")} << "Erste" << "";
        // Lifts are counted in one chip, and a single lift is named without a number. Majors are
        // not counted: the first one's title is shown.
        QTest::newRow("three lifts") << QList{notice(K::elevator, "A"), notice(K::elevator, "B"), notice(K::elevator, "C")} << "" << "3 Aufzüge außer Betrieb";
        QTest::newRow("one lift") << QList{notice(K::elevator, "A")} << "" << "Aufzug außer Betrieb";
        QTest::newRow("planned lift work and minor: none") << QList{notice(K::elevatorPlanned, "A"), notice(K::minor, "B")} << "" << "";
        QTest::newRow("both") << QList{notice(K::elevator, "A"), notice(K::major, "Störung")} << "Störung" << "Aufzug außer Betrieb";
    }
    void alertChips() {
        QFETCH(QList<Disruption>, notices);
        QFETCH(QString, major);
        QFETCH(QString, lifts);
        StationCardModel card;
        card.setMonitor(board(1, notices));
        QCOMPARE(card.hasMajor(), !major.isEmpty());
        QCOMPARE(card.majorText(), major);
        QCOMPARE(card.hasLifts(), !lifts.isEmpty());
        QCOMPARE(card.liftText(), lifts);
        useLanguage(QStringLiteral("en"));
        QCOMPARE(StationCard::liftLabel(3), QStringLiteral("3 elevators out of service"));
    }

    void distanceAndWalk() {
        StationCardModel card;
        QVERIFY(!card.hasDistance());
        card.setDistance(420);
        card.setWalkMinutes(6);
        QVERIFY(card.hasDistance());
        QCOMPARE(card.walkText(), QStringLiteral("6 min"));
        QCOMPARE(card.distanceText(), QStringLiteral("420 m"));
        // An invalid value sets the minutes back to 0, and the text follows as "0 min", not as an
        // empty string.
        card.setWalkMinutes(QVariant());
        QCOMPARE(card.walkText(), QStringLiteral("0 min"));
    }

    // The star follows the store without the card's parent doing anything, and only a
    // change of this station's value notifies.
    void favouriteFollowsStore() {
        // Declared before the card, so it is destroyed after it and the card never holds a dead
        // store.
        Favorites store;
        StationCardModel card;
        card.setStation(praterstern());
        card.setFavorites(&store);
        QSignalSpy spy(&card, &StationCardModel::favoriteChanged);
        QVERIFY(!card.favorite());
        store.toggle(praterstern().diva);
        QVERIFY(card.favorite());
        // Another station's id: the store signals a change, but this card's value stays the same,
        // so the spy remains at 1.
        store.toggle(4939);
        QCOMPARE(spy.count(), 1);
        store.toggle(praterstern().diva);
        QVERIFY(!card.favorite());
    }

    void tapOpensStation() {
        // The navigator is one shared instance, so the spy sees the request without any link to
        // the card.
        QSignalSpy spy(Navigator::instance(), &Navigator::stationRequested);
        StationCardModel card;
        card.setStation(praterstern());
        card.open();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().value<Station>().name, QStringLiteral("Praterstern"));
    }

    void placeTile() {
        PlaceTileModel stop;
        // The place has another name and the position 0, 0, so title and distance show that the
        // station's own data takes precedence.
        stop.setPlace(Place::station(praterstern().diva, "Wien Praterstern", 0, 0));
        stop.setStation(QVariant::fromValue(praterstern()));
        QCOMPARE(stop.title(), QStringLiteral("Praterstern"));
        QCOMPARE(stop.lines(), praterstern().lines);
        QCOMPARE(stop.icon(), QStringLiteral("train_rounded"));
        QCOMPARE(stop.distanceText(), QString());  // no live fix yet
        stop.setFixLat(48.2187);
        // 0.006 degrees east of the station at the same latitude: 0.006 * 111195 m * cos(48.2187°)
        // is about 444 m, shown as 440 m.
        stop.setFixLon(16.3985);
        stop.setHasFix(true);
        QCOMPARE(stop.distanceText(), QStringLiteral("440 m"));  // the station's position counts

        PlaceTileModel address;
        address.setPlace(Place(PlaceType::address, "Lassallestraße 1", QStringLiteral("1020 Wien")));
        QCOMPARE(address.subtitle(), QStringLiteral("1020 Wien"));
        QCOMPARE(address.icon(), QStringLiteral("home_work_rounded"));
        address.setHasFix(true);
        QCOMPARE(address.distanceText(), QString());  // no position of its own

        PlaceTileModel here;
        // The place has no name of its own, so the title comes from the current language and
        // changes on the same object after the switch.
        here.setPlace(Place(PlaceType::currentLocation, ""));
        QCOMPARE(here.title(), QStringLiteral("Mein Standort"));
        useLanguage(QStringLiteral("en"));
        QCOMPARE(here.title(), QStringLiteral("My location"));
        QCOMPARE(PlaceTileModel::iconOf(PlaceType::poi), QStringLiteral("place_rounded"));
        QCOMPARE(PlaceTileModel::iconOf(PlaceType::coord), QStringLiteral("my_location_rounded"));
    }
};

// The models need no window, so a core application is enough. Both QObject classes are declared in
// this .cpp, which is why the moc include has to follow.
QTEST_GUILESS_MAIN(TestStationCard)
#include "test_station_card.moc"
