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

    // An alert holds the bar for its time: what comes meanwhile (a confirmation, an undo,
    // a dismissal) waits or goes, and only the latest waiting message follows, with its own
    // time and its undo.
    void alertIsNeverReplaced() {
        ScopedVirtualClock time;
        SnackHost host(nullptr);
        QStringList undone;
        host.showAlert(QStringLiteral("Nicht gespeichert"));
        host.show(QStringLiteral("Stephansplatz ist jetzt ein Favorit"));
        host.showUndo(QStringLiteral("U1 angeheftet"), [&undone] { undone << "U1"; });
        host.triggerAction();  // nothing to undo on the alert
        QCOMPARE(host.text(), QStringLiteral("Nicht gespeichert"));
        QVERIFY(host.alerting());
        QVERIFY(host.actionLabel().isEmpty());
        QCOMPARE(host.serial(), 1);
        time.clock.advance(SnackHost::kDisplayMs - 1);
        QCOMPARE(host.text(), QStringLiteral("Nicht gespeichert"));

        time.clock.advance(1);
        QCOMPARE(host.text(), QStringLiteral("U1 angeheftet"));
        QVERIFY(!host.alerting());
        QCOMPARE(host.actionLabel(), QStringLiteral("Rückgängig"));
        time.clock.advance(10 * 60 * 1000);
        QVERIFY(host.shown());
        host.triggerAction();
        QCOMPARE(undone, QStringList{"U1"});

        // A plain message after an alert is timed from when it shows; a dismissal during
        // the alert drops what waits, not the alert; after it the bar is empty.
        host.showAlert(QStringLiteral("Nicht gespeichert"));
        host.show(QStringLiteral("Zuhause gespeichert"));
        time.clock.advance(SnackHost::kDisplayMs);
        QCOMPARE(host.text(), QStringLiteral("Zuhause gespeichert"));
        time.clock.advance(SnackHost::kDisplayMs - 1);
        QVERIFY(host.shown());
        time.clock.advance(1);
        QVERIFY(!host.shown());
        host.showAlert(QStringLiteral("Nicht gespeichert"));
        host.show(QStringLiteral("Suchverlauf gelöscht"));
        host.dismiss();
        QVERIFY(host.alerting());
        time.clock.advance(SnackHost::kDisplayMs);
        QVERIFY(!host.shown());

        // reset ends it all.
        host.showAlert(QStringLiteral("Nicht gespeichert"));
        host.show(QStringLiteral("Erste"));
        host.reset();
        QVERIFY(!host.shown());
        time.clock.advance(SnackHost::kDisplayMs);
        QVERIFY(!host.shown());
    }

    // Put away by the user, a message goes with its undo; a seen alert goes as if its time
    // were up, and what waited behind it follows, undo included.
    void userDismissal() {
        ScopedVirtualClock time;
        SnackHost host(nullptr);
        QSignalSpy changed(&host, &SnackHost::changed);
        host.dismissByUser();  // nothing shown
        QCOMPARE(changed.count(), 0);

        int undone = 0;
        host.showUndo(QStringLiteral("U1 angeheftet"), [&undone] { ++undone; });
        host.dismissByUser();
        QVERIFY(!host.shown());
        host.triggerAction();
        QCOMPARE(undone, 0);

        host.show(QStringLiteral("Gespeichert"));
        host.dismissByUser();
        QVERIFY(!host.shown());
        time.clock.advance(SnackHost::kDisplayMs);  // the gone message's timer ends nothing
        QVERIFY(!host.shown());

        host.showAlert(QStringLiteral("Nicht gespeichert"));
        host.showUndo(QStringLiteral("U2 gelöst"), [&undone] { ++undone; });
        host.dismissByUser();
        QCOMPARE(host.text(), QStringLiteral("U2 gelöst"));
        QVERIFY(!host.alerting());
        time.clock.advance(SnackHost::kDisplayMs);
        QVERIFY(host.shown());
        host.triggerAction();
        QCOMPARE(undone, 1);
        host.showAlert(QStringLiteral("Nicht gespeichert"));
        host.dismissByUser();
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
