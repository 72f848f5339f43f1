// Keyed rows handed a list: a row whose key stays keeps its delegate, and an equal list
// signals nothing.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include "models/disruption.h"
#include "widgets/keyed_rows.h"

namespace {
QVariantMap chip(const QString& key, const QString& text) {
    return {{QStringLiteral("key"), key}, {QStringLiteral("text"), text}};
}

struct Spies {
    explicit Spies(KeyedRows& rows)
        : inserted(&rows, &QAbstractItemModel::rowsInserted), removed(&rows, &QAbstractItemModel::rowsRemoved),
          moved(&rows, &QAbstractItemModel::rowsMoved), changed(&rows, &QAbstractItemModel::dataChanged),
          reset(&rows, &QAbstractItemModel::modelReset) {}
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
        QTest::newRow("two swapped") << QVariantList{chip("a", "1 min"), chip("c", "9 min"), chip("b", "4 min")}
                                     << QStringList{"a", "c", "b"} << "+0 -0 >1 ~0 !0";
    }
    void sourceChangesOnlyWhatChanged() {
        QFETCH(QVariantList, next);
        QFETCH(QStringList, keys);
        QFETCH(QString, expected);
        KeyedRows rows;
        rows.setSource({chip("a", "1 min"), chip("b", "4 min"), chip("c", "9 min")});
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
        QSignalSpy sources(&rows, &KeyedRows::sourceChanged);
        rows.setSource(list, QStringLiteral("line"));
        QCOMPARE(spies.summary(), QStringLiteral("+0 -0 >0 ~0 !0"));
        QCOMPARE(sources.size(), 0);
        rows.setSource(list, QStringLiteral("key"));
        QCOMPARE(rows.keys(), QStringList({"x", "y"}));
        rows.setSource({}, QStringLiteral("key"));
        QCOMPARE(rows.count(), 0);
    }

    // In QML: a repeater over rows made from a list keeps the delegates (and their state)
    // of rows that stay when the list is handed again with other values and a new row.
    void delegatesOutliveANewList() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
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
        QPointer<QQuickItem> kept(second);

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

QTEST_MAIN(TestKeyedRows)
#include "test_keyed_rows.moc"
