#include <QSignalSpy>
#include <QtTest>

#include "l10n/l10n.h"
#include "virtual_clock.h"
#include "widgets/snack_host.h"

class TestSnack : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { useLanguage(QStringLiteral("de")); }

    // A new message takes the place of the shown one at once, and the replaced
    // message's time does not cut the new one short.
    void newMessageReplacesShownOne() {
        ScopedVirtualClock time;
        SnackHost host(nullptr);
        host.show(QStringLiteral("Erste"));
        time.clock.advance(3000);
        host.show(QStringLiteral("Zweite"));
        QVERIFY(host.shown());
        QCOMPARE(host.text(), QStringLiteral("Zweite"));
        QCOMPARE(host.serial(), 2);
        QVERIFY(host.actionLabel().isEmpty());
        time.clock.advance(1500);  // the first message's 4 s are over
        QVERIFY(host.shown());
        time.clock.advance(2500);
        QVERIFY(!host.shown());
    }

    void undoMessageStaysUntilReplaced() {
        ScopedVirtualClock time;
        SnackHost host(nullptr);
        int undone = 0;
        host.showUndo(QStringLiteral("Favorit entfernt"), [&undone] { ++undone; });
        QCOMPARE(host.actionLabel(), QStringLiteral("Rückgängig"));
        time.clock.advance(10 * 60 * 1000);
        QVERIFY(host.shown());
        useLanguage(QStringLiteral("en"));
        QCOMPARE(host.actionLabel(), QStringLiteral("Undo"));

        host.triggerAction();
        QCOMPARE(undone, 1);
        QVERIFY(!host.shown());
        host.triggerAction();  // gone with its message
        QCOMPARE(undone, 1);
    }

    // Only the latest undo is on offer: replacing the message drops its undo, and a
    // plain message after it is timed again.
    void replacingDropsTheOlderUndo() {
        ScopedVirtualClock time;
        SnackHost host(nullptr);
        QStringList undone;
        host.showUndo(QStringLiteral("A"), [&undone] { undone << "A"; });
        host.showUndo(QStringLiteral("B"), [&undone] { undone << "B"; });
        host.triggerAction();
        QCOMPARE(undone, QStringList{"B"});

        host.showUndo(QStringLiteral("C"), [&undone] { undone << "C"; });
        host.show(QStringLiteral("D"));
        QVERIFY(host.actionLabel().isEmpty());
        host.triggerAction();
        QCOMPARE(undone, QStringList{"B"});
        time.clock.advance(SnackHost::kDisplayMs);
        QVERIFY(!host.shown());
    }

    void freeFunctionsUseTheWindowsHost() {
        ScopedVirtualClock time;
        QSignalSpy changed(SnackHost::instance(), &SnackHost::changed);
        showSnack(QStringLiteral("Gespeichert"));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("Gespeichert"));
        bool undone = false;
        showUndoSnack(QStringLiteral("Gelöscht"), [&undone] { undone = true; });
        SnackHost::instance()->triggerAction();
        QVERIFY(undone);
        QCOMPARE(changed.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestSnack)
#include "test_snack.moc"
