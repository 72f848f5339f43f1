/*
 * Checks the tab index that ShellController keeps: where it starts, which targets go accepts and
 * when indexChanged fires.
 */
#include <QSignalSpy>
#include <QtTest>

#include "services/shell_controller.h"

class TestShellController : public QObject {
    Q_OBJECT
private slots:
    void opensOnRoutePlanner() {
        ShellController shell;
        QCOMPARE(shell.index(), 1);
        // A start tab can be passed in instead of the default 1.
        QCOMPARE(ShellController(ShellController::Disruptions).index(), 4);
    }

    // Each row starts at 1. Targets 5 and -1 are ignored rather than clamped, so the index stays 1
    // without a signal.
    void goNotifiesOnlyOnChange_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("notified");
        QTest::newRow("same tab") << 1 << 1 << 0;
        QTest::newRow("other tab") << 4 << 4 << 1;
        QTest::newRow("first tab") << 0 << 0 << 1;
        QTest::newRow("past the last tab") << 5 << 1 << 0;
        QTest::newRow("negative") << -1 << 1 << 0;
    }
    void goNotifiesOnlyOnChange() {
        QFETCH(int, target);
        QFETCH(int, expected);
        QFETCH(int, notified);
        ShellController shell;
        // Attached after construction, so it counts only signals from go.
        QSignalSpy spy(&shell, &ShellController::indexChanged);
        shell.go(target);
        QCOMPARE(shell.index(), expected);
        QCOMPARE(spy.count(), notified);
    }
};

QTEST_GUILESS_MAIN(TestShellController)
#include "test_shell_controller.moc"
