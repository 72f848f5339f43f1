// Keyed rows handed a list: a row whose key stays keeps its delegate, and an equal list
// signals nothing. Whatever the keys (repeated, missing, moved among inserts and removals),
// the rows afterwards are the list handed, in order, and the signals say so.
#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include "models/disruption.h"
#include "widgets/keyed_list_model.h"
#include "widgets/keyed_rows.h"

namespace {
// Called without a key field, setSource keys these maps by "key", so a chip with the same key and
// another text is the same row with changed data.
QVariantMap chip(const QString& key, const QString& text) {
    return {{QStringLiteral("key"), key}, {QStringLiteral("text"), text}};
}

// Counts what a model announces from the moment the spies are built, so build them after the first
// filling; its insertions are then not counted. A count is of signals, not rows: one signal for
// two adjacent rows counts once.
struct Spies {
    explicit Spies(KeyedRows& rows)
        : inserted(&rows, &QAbstractItemModel::rowsInserted), removed(&rows, &QAbstractItemModel::rowsRemoved),
          moved(&rows, &QAbstractItemModel::rowsMoved), changed(&rows, &QAbstractItemModel::dataChanged),
          reset(&rows, &QAbstractItemModel::modelReset) {}
    // One inserted row and nothing else reads "+1 -0 >0 ~0 !0". Tests compare the whole text, so
    // an extra signal of another kind fails too.
    QString summary() const {
        return QStringLiteral("+%1 -%2 >%3 ~%4 !%5")
            .arg(inserted.size())
            .arg(removed.size())
            .arg(moved.size())
            .arg(changed.size())
            .arg(reset.size());
    }
    QSignalSpy inserted, removed, moved, changed, reset;
};

// A view's copy of a model, kept only from its signals: each row as the view read it, with
// the number it got when it was inserted (a row that stays keeps its number).
class Mirror : public QObject {
public:
    // An id of 0 means not numbered yet: the read functions leave it so, and Mirror fills in the
    // real number, which starts at 1.
    struct Seen {
        QString key;
        QString value;
        int id = 0;
    };
    // The mirror must be built while the model is empty, since rows already there are not copied.
    // The handlers read through `read` while the signal is being delivered, so the model has to
    // hold its new rows by the time it emits.
    Mirror(QAbstractItemModel& model, std::function<Seen(int)> read) : m_model(model), m_read(std::move(read)) {
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            // Going upwards keeps i valid as a position: with rows 2 and 3 inserted, row 2 is in
            // place before row 3 is put behind it.
            for (int i = first; i <= last; ++i) {
                Seen row = m_read(i);
                row.id = ++m_ids;
                rows.insert(i, row);
            }
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
            rows.remove(first, last - first + 1);
        });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                    // Single-row moves are what the mirror can follow. A failing QCOMPARE leaves
                    // just this lambda, but the failure is recorded and the test function counts
                    // as failed.
                    QCOMPARE(first, last);
                    // Qt counts the destination before the row is taken out, QList::move after.
                    // Row 0 moved in front of row 3 arrives as to = 3 and goes to position 2; row
                    // 3 moved to the top arrives as to = 0 and needs no correction.
                    rows.move(first, to > first ? to - 1 : to);
                });
        connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
            for (int i = from.row(); i <= to.row(); ++i) {
                // m_read gives back id 0, so the number is saved and put back; otherwise a changed
                // row would look like a new one.
                const int id = rows.at(i).id;
                rows[i] = m_read(i);
                rows[i].id = id;
            }
        });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { QFAIL("no reset"); });
    }
    QList<Seen> rows;

private:
    QAbstractItemModel& m_model;
    std::function<Seen(int)> m_read;
    int m_ids = 0;
};

// The screens' own keyed lists: rows of a key and a value.
class PlainKeyedList : public KeyedListModel {
public:
    struct Row {
        QString key;
        QString value;
    };
    using KeyedListModel::KeyedListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_rows.size()) return {};
        if (role == Qt::UserRole) return m_rows.at(index.row()).key;
        if (role == Qt::DisplayRole) return m_rows.at(index.row()).value;
        return {};
    }
    // The base class brings m_rows to the new list; the last function handles a row that stays. It
    // compares first, so an equal value emits nothing, and it stores the value before emitting,
    // because a listener reads it during dataChanged.
    void update(const QList<Row>& rows) {
        reconcile(m_rows, rows, [](const Row& r) { return r.key; }, [this](int i, const Row& row) {
            if (m_rows.at(i).value == row.value) return;
            m_rows[i].value = row.value;
            emit dataChanged(index(i), index(i));
        });
    }
    const QList<Row>& rows() const { return m_rows; }

private:
    QList<Row> m_rows;
};

using Keys = QList<std::pair<QString, QString>>;  // key, value

// The two kinds of keyed list behind one face.
struct Subject {
    virtual ~Subject() = default;
    virtual QAbstractItemModel& model() = 0;
    virtual void update(const Keys& next) = 0;
    // Takes the stored rows directly, while read() goes through index() and data() as a view does.
    // handOver checks both, so a model that stores rightly but answers wrongly is found.
    virtual Keys shown() const = 0;
    virtual Mirror::Seen read(int i) const = 0;
};

struct RowsSubject : Subject {
    KeyedRows rows;
    QAbstractItemModel& model() override { return rows; }
    void update(const Keys& next) override {
        QList<KeyedRow> list;
        for (const auto& [key, value] : next) list.append({key, {}, {{QStringLiteral("v"), value}}, {}});
        rows.update(list);
    }
    Keys shown() const override {
        Keys out;
        for (const KeyedRow& r : rows.rows()) out.append({r.key, r.values.value(QStringLiteral("v")).toString()});
        return out;
    }
    Mirror::Seen read(int i) const override {
        const QModelIndex at = rows.index(i);
        return {rows.data(at, KeyedRows::KeyRole).toString(),
                rows.data(at, KeyedRows::RowRole).toMap().value(QStringLiteral("v")).toString()};
    }
};

struct ListSubject : Subject {
    PlainKeyedList list;
    QAbstractItemModel& model() override { return list; }
    void update(const Keys& next) override {
        QList<PlainKeyedList::Row> rows;
        for (const auto& [key, value] : next) rows.append({key, value});
        list.update(rows);
    }
    Keys shown() const override {
        Keys out;
        for (const auto& r : list.rows()) out.append({r.key, r.value});
        return out;
    }
    Mirror::Seen read(int i) const override {
        const QModelIndex at = list.index(i);
        return {list.data(at, Qt::UserRole).toString(), list.data(at, Qt::DisplayRole).toString()};
    }
};

std::unique_ptr<Subject> subject(const QString& kind) {
    if (kind == QLatin1String("rows")) return std::make_unique<RowsSubject>();
    return std::make_unique<ListSubject>();
}

// Turns "a _ b" into rows with the keys "a", "" and "b" and the values "a!", "_!" and "b!".
// Skipping empty parts makes "" an empty list; otherwise it would become one row without a key.
Keys keysOf(const QString& text) {
    Keys out;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.append({part == QLatin1String("_") ? QString() : part, part + QStringLiteral("!")});
    return out;
}

// Writes keys in the form keysOf reads, "_" for an empty one, and leaves the values out. handOver
// compares this text first so that a failure shows both key lists.
QString textOf(const Keys& keys) {
    QStringList out;
    for (const auto& [key, value] : keys) out << (key.isEmpty() ? QStringLiteral("_") : key);
    return out.join(QLatin1Char(' '));
}

// Hands `next` and checks that model and view both hold it, values included.
void handOver(Subject& s, Mirror& mirror, const Keys& next) {
    // A failed check leaves this helper, not the test that called it; the random test therefore
    // asks currentTestFailed() after each call.
    s.update(next);
    QCOMPARE(textOf(s.shown()), textOf(next));
    QCOMPARE(s.shown(), next);
    QCOMPARE(mirror.rows.size(), next.size());
    for (qsizetype i = 0; i < next.size(); ++i) {
        QCOMPARE(mirror.rows.at(i).key, next.at(i).first);
        QCOMPARE(mirror.rows.at(i).value, next.at(i).second);
    }
}
}  // namespace

class TestKeyedRows : public QObject {
    Q_OBJECT
private slots:
    void sourceChangesOnlyWhatChanged_data() {
        QTest::addColumn<QVariantList>("next");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("expected");
        const QVariantList start{chip("a", "1 min"), chip("b", "4 min"), chip("c", "9 min")};
        QTest::newRow("an equal list") << start << QStringList{"a", "b", "c"} << "+0 -0 >0 ~0 !0";
        QTest::newRow("one text changed")
            << QVariantList{chip("a", "now"), chip("b", "4 min"), chip("c", "9 min")} << QStringList{"a", "b", "c"}
            << "+0 -0 >0 ~1 !0";
        QTest::newRow("the first went") << QVariantList{chip("b", "4 min"), chip("c", "9 min")}
                                        << QStringList{"b", "c"} << "+0 -1 >0 ~0 !0";
        QTest::newRow("one came in front")
            << QVariantList{chip("z", "0 min"), chip("a", "1 min"), chip("b", "4 min"), chip("c", "9 min")}
            << QStringList{"z", "a", "b", "c"} << "+1 -0 >0 ~0 !0";
        // b and c trading places must be one move, not a removal with an insertion.
        QTest::newRow("two swapped") << QVariantList{chip("a", "1 min"), chip("c", "9 min"), chip("b", "4 min")}
                                     << QStringList{"a", "c", "b"} << "+0 -0 >1 ~0 !0";
    }
    void sourceChangesOnlyWhatChanged() {
        QFETCH(QVariantList, next);
        QFETCH(QStringList, keys);
        QFETCH(QString, expected);
        KeyedRows rows;
        rows.setSource({chip("a", "1 min"), chip("b", "4 min"), chip("c", "9 min")});
        // Built between the two setSource calls, so the three insertions of the first list are not
        // in the counts.
        Spies spies(rows);
        rows.setSource(next);
        QCOMPARE(rows.keys(), keys);
        QCOMPARE(spies.summary(), expected);
        for (int i = 0; i < next.size(); ++i)
            QCOMPARE(rows.data(rows.index(i), KeyedRows::ModelDataRole).toMap(), next.at(i).toMap());
    }

    // Plain values key themselves, repeats get a suffix; gadgets key by the named property.
    void keysOfPlainValuesAndGadgets() {
        QCOMPARE(KeyedRows::rowsOf({QStringLiteral("U1"), QStringLiteral("13A"), QStringLiteral("U1")}, "key")
                     .at(2)
                     .key,
                 QStringLiteral("U1#2"));
        Disruption a;
        a.name = QStringLiteral("notice-1");
        Disruption b;
        b.name = QStringLiteral("notice-2");
        KeyedRows rows;
        rows.setKeyField(QStringLiteral("name"));
        rows.setSource({QVariant::fromValue(a), QVariant::fromValue(b)});
        QCOMPARE(rows.keys(), (QStringList{"notice-1", "notice-2"}));
        QCOMPARE(rows.data(rows.index(1), KeyedRows::ModelDataRole).value<Disruption>().name, b.name);
    }

    // A view-model hands its list with its key field: the list shown again signals nothing,
    // another key field keys the same list anew.
    void viewModelsHandTheirListWithItsKey() {
        const QVariantList list{QVariantMap{{"line", "U1"}, {"key", "x"}}, QVariantMap{{"line", "U2"}, {"key", "y"}}};
        KeyedRows rows;
        rows.setSource(list, QStringLiteral("line"));
        QCOMPARE(rows.keys(), QStringList({"U1", "U2"}));
        Spies spies(rows);
        // sourceChanged is watched apart from the row signals: the same list with the same key
        // field must not emit it either, so bindings on the source are not run again.
        QSignalSpy sources(&rows, &KeyedRows::sourceChanged);
        rows.setSource(list, QStringLiteral("line"));
        QCOMPARE(spies.summary(), QStringLiteral("+0 -0 >0 ~0 !0"));
        QCOMPARE(sources.size(), 0);
        rows.setSource(list, QStringLiteral("key"));
        QCOMPARE(rows.keys(), QStringList({"x", "y"}));
        rows.setSource({}, QStringLiteral("key"));
        QCOMPARE(rows.count(), 0);
    }

    // Named shapes, for both kinds of keyed list: after each list the rows are that list.
    void anyListIsShownAsItIs_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // A case gives its name, then the list before and the list after in keysOf's notation.
        // Nine cases for two kinds make 18 data rows.
        const QList<std::tuple<const char*, const char*, const char*>> cases{
            {"a key listed twice, then once", "a a", "a"},
            {"a repeat among others goes", "a b a c", "c a b"},
            {"a key repeated three times, then twice", "b a a a", "a b a"},
            {"rows without keys", "_ _ _", "_ _"},
            {"rows without keys among keyed ones", "a _ b _", "_ b a"},
            {"moves among inserts and removals", "a b c d e", "e x c a y"},
            {"everything goes", "a b c", ""},
            {"from nothing, with repeats", "", "x x y"},
            {"the same keys again", "a b c", "a b c"},
        };
        for (const char* kind : {"rows", "list"})
            for (const auto& [name, before, after] : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(kind, name))) << kind << before << after;
    }
    void anyListIsShownAsItIs() {
        QFETCH(QString, kind);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const auto s = subject(kind);
        // Checks the model's own rules as it signals, for example that the row count fits an
        // announced insertion, and reports breaches as test failures. Declared after `s`, like the
        // mirror, so both go before the model they watch.
        QAbstractItemModelTester tester(&s->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        Mirror mirror(s->model(), [&](int i) { return s->read(i); });
        handOver(*s, mirror, keysOf(before));
        // Values change with the keys: nothing of the earlier list may stay behind.
        Keys next = keysOf(after);
        // "a!" becomes "a!2", so a row that stays must also announce a change; a missing
        // dataChanged leaves "a!" in the mirror and handOver fails.
        for (auto& [key, value] : next) value += QStringLiteral("2");
        handOver(*s, mirror, next);
        // A row whose key stays keeps its row (it is moved, not built again).
        const Keys first = keysOf(before);
        // The first list went into an empty model, so its rows got the numbers 1 to first.size().
        // From "a b c d e" to "e x c a y" the rows e, c and a must have a number up to 5, while x
        // and y get 6 and 7. Repeated and empty keys are left out, as no single row is theirs.
        for (const Mirror::Seen& row : mirror.rows)
            if (!row.key.isEmpty() && first.count({row.key, row.key + QStringLiteral("!")}) == 1 &&
                next.count({row.key, row.key + QStringLiteral("!2")}) == 1)
                QVERIFY2(row.id <= first.size(), qPrintable(row.key));
    }

    // Random lists against the plain list, with a fixed seed: keys from a small set (so
    // repeats are common), empty keys among them, values that change now and then. After
    // every update the model and a view fed only by its signals hold exactly the list; a
    // key listed once before and after keeps its row.
    void randomListsAgainstThePlainList_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("keyed rows") << QStringLiteral("rows");
        QTest::newRow("keyed list model") << QStringLiteral("list");
    }
    void randomListsAgainstThePlainList() {
        QFETCH(QString, kind);
        const auto s = subject(kind);
        QAbstractItemModelTester tester(&s->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        Mirror mirror(s->model(), [&](int i) { return s->read(i); });
        QRandomGenerator random(4711);
        const QStringList alphabet{"a", "b", "c", "d", "e", "f", ""};
        Keys previous;
        for (int round = 0; round < 3000; ++round) {
            Keys next;
            // 0 to 9 rows, so empty lists occur; with seven keys to choose from, a list of eight
            // or nine must repeat one.
            const int length = random.bounded(10);
            for (int i = 0; i < length; ++i) {
                const QString key = alphabet.at(random.bounded(int(alphabet.size())));
                // One of three values, so a key that stays often keeps its value as well, and the
                // silent path is run next to the changing one.
                next.append({key, QString::number(random.bounded(3))});
            }
            // Taken before the update: handOver left the mirror equal to `previous`, so ids.at(i)
            // is the number of row i of that list.
            QList<int> ids;
            for (const Mirror::Seen& r : mirror.rows) ids << r.id;
            handOver(*s, mirror, next);
            if (QTest::currentTestFailed()) {
                qWarning() << "round" << round << textOf(previous) << "->" << textOf(next);
                return;
            }
            for (qsizetype i = 0; i < next.size(); ++i) {
                const QString& key = next.at(i).first;
                // With a key repeated in either list there is no saying which row should stay, so
                // the check is made where it occurs exactly once in both. An empty key counts like
                // any other here, unlike in anyListIsShownAsItIs.
                const auto once = [&](const Keys& list) {
                    return std::count_if(list.begin(), list.end(), [&](const auto& p) { return p.first == key; }) == 1;
                };
                if (!once(next) || !once(previous)) continue;
                // once(previous) holds here, so find_if cannot return end() and the offset is a
                // valid position in ids.
                const auto was = std::find_if(previous.begin(), previous.end(), [&](const auto& p) { return p.first == key; });
                QVERIFY2(ids.at(was - previous.begin()) == mirror.rows.at(i).id, qPrintable(QStringLiteral("round %1").arg(round)));
            }
            previous = next;
        }
    }

    // In QML: a repeater over rows made from a list keeps the delegates (and their state)
    // of rows that stay when the list is handed again with other values and a new row.
    void delegatesOutliveANewList() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The delegate's text is bound to modelData and follows the list, while nothing in the QML
        // sets `opened` after its start value. Found true later, it proves that the same delegate
        // is still there.
        component.setData(R"(import QtQuick
            import Kolvane
            Item {
                property var list: []
                property alias repeater: repeater
                Repeater {
                    id: repeater
                    model: KeyedRows { source: list }
                    delegate: Item {
                        required property var modelData
                        property string text: modelData.text
                        property bool opened: false
                    }
                }
            })",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setProperty("list", QVariantList{chip("a", "1 min"), chip("b", "4 min")});
        auto* repeater = root->property("repeater").value<QQuickItem*>();
        QVERIFY(repeater);
        QCOMPARE(repeater->property("count").toInt(), 2);
        QQuickItem* second = nullptr;
        QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, second), Q_ARG(int, 1));
        QVERIFY(second);
        second->setProperty("opened", true);
        // Becomes null if the delegate is deleted, so the check after the new list tells a
        // destroyed delegate from a kept one without touching freed memory.
        QPointer<QQuickItem> kept(second);

        // "b" goes from position 1 to 2 behind the new "z" and gets another text, so its delegate
        // is asked for at 2 and must show "3 min" while still opened.
        root->setProperty("list", QVariantList{chip("z", "0 min"), chip("a", "now"), chip("b", "3 min")});
        QCOMPARE(repeater->property("count").toInt(), 3);
        QQuickItem* now = nullptr;
        QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, now), Q_ARG(int, 2));
        QVERIFY(kept);
        QCOMPARE(now, kept.data());
        QVERIFY(now->property("opened").toBool());
        QCOMPARE(now->property("text").toString(), QStringLiteral("3 min"));
    }
};

// Quick items need a GUI application, which QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(TestKeyedRows)
#include "test_keyed_rows.moc"
