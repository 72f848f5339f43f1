// The dependency scope: look-up by type, lazy entries created at their first look-up and
// disposed with the scope, long-lived entries left alone.
#include <QtTest>

#include "app_scope.h"

namespace {

QStringList g_log;

class Recorder : public QObject {
public:
    explicit Recorder(QString name) : m_name(std::move(name)) { g_log.append(QStringLiteral("make ") + m_name); }
    ~Recorder() override { g_log.append(QStringLiteral("delete ") + m_name); }
    void dispose() { g_log.append(QStringLiteral("dispose ") + m_name); }

private:
    QString m_name;
};

class First : public Recorder {
    Q_OBJECT
public:
    First() : Recorder(QStringLiteral("First")) {}
};
class Second : public Recorder {
    Q_OBJECT
public:
    Second() : Recorder(QStringLiteral("Second")) {}
};
class Third : public Recorder {
    Q_OBJECT
public:
    Third() : Recorder(QStringLiteral("Third")) {}
};
// No dispose(): the scope only deletes it.
class Plain : public QObject {
    Q_OBJECT
public:
    ~Plain() override { g_log.append(QStringLiteral("delete Plain")); }
};

}  // namespace

class TestAppScope : public QObject {
    Q_OBJECT
private slots:
    void init() { g_log.clear(); }

    void lazyEntriesAreMadeAtFirstLookUpAndDisposedLatestFirst() {
        First longLived;
        g_log.clear();
        {
            AppScope scope(nullptr);
            scope.provide(&longLived);
            scope.provideLazy<Second>([] { return std::make_unique<Second>(); });
            scope.provideLazy<Third>([] { return std::make_unique<Third>(); });
            scope.provideLazy<Plain>([] { return std::make_unique<Plain>(); });
            QSignalSpy created(&scope, &AppScope::created);
            QCOMPARE(scope.entries(), (QStringList{"First", "Second", "Third", "Plain"}));
            QVERIFY(g_log.isEmpty());  // nothing is made while the scope is assembled
            QVERIFY(!scope.isCreated(QStringLiteral("Third")));

            // Look-ups in another order than the entries: creation follows the look-ups.
            Third* third = scope.get<Third>();
            QVERIFY(third);
            QCOMPARE(scope.get<Third>(), third);  // once only
            QCOMPARE(scope.lookup(QStringLiteral("Third")), third);
            QCOMPARE(scope.get<First>(), &longLived);
            Second* second = scope.get<Second>();
            QVERIFY(second);
            QCOMPARE(g_log, (QStringList{"make Third", "make Second"}));
            QCOMPARE(created.size(), 2);
            QCOMPARE(created.at(0).at(0).toString(), QStringLiteral("Third"));
            QVERIFY(!scope.isCreated(QStringLiteral("Plain")));
            QVERIFY(!scope.lookup(QStringLiteral("Unknown")));
            QVERIFY(!scope.get<QObject>());
            g_log.clear();
        }
        // The never-looked-up entry was never made; the long-lived one is untouched.
        QCOMPARE(g_log, (QStringList{"dispose Second", "delete Second", "dispose Third", "delete Third"}));
    }

    void disposedScopeHandsOutNothing() {
        AppScope scope(nullptr);
        scope.provideLazy<Plain>([] { return std::make_unique<Plain>(); });
        scope.provideLazy<First>([] { return std::make_unique<First>(); });
        QVERIFY(scope.get<Plain>());
        scope.dispose();
        QCOMPARE(g_log, (QStringList{"delete Plain"}));
        QVERIFY(!scope.get<Plain>());
        QVERIFY(!scope.get<First>());  // not made after disposal either
        scope.dispose();
        QCOMPARE(g_log.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAppScope)
#include "test_app_scope.moc"
