// Actions several screens share: pinning a line with its undo, the countdown of a stop's
// next arrival, and the recorded haptics.
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "l10n/l10n.h"
#include "services/favorites_store.h"
#include "services/preference_store.h"
#include "virtual_clock.h"
#include "widgets/haptics.h"
#include "widgets/line_countdown.h"
#include "widgets/pin_toggle.h"
#include "widgets/snack_host.h"

// Each test gets a new store without saved pins and an empty haptics record, while SnackHost and
// Haptics are shared instances that init and cleanup have to put back.
class TestSharedActions : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Has to outlive m_store, which is built on a raw pointer to it.
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FavoritesStore> m_store;

private slots:
    void init() {
        QFile::remove(m_dir.filePath("settings.json"));
        useLanguage(QStringLiteral("de"));
        m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath("settings.json"));
        m_prefs->load();
        m_store = std::make_unique<FavoritesStore>(m_prefs.get());
        Haptics::instance()->clearRecorded();
    }
    // The message goes first, since its undo refers to the store; then the store goes before the
    // preferences it works on.
    void cleanup() {
        SnackHost::instance()->dismiss();
        m_store.reset();
        m_prefs.reset();
        useLanguage(QStringLiteral("de"));
    }

    // U1 is already pinned, which shows that the new line joins at the end. The toggle gives
    // exactly one click, and the undo takes out 13A alone.
    void pinAppendsAndUndoUnpins() {
        m_store->pinLine("U1");
        togglePinnedLine(m_store.get(), "13A");
        QCOMPARE(m_store->pinnedLines(), QStringList({"U1", "13A"}));
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("13A steht jetzt oben unter Linien"));
        QCOMPARE(Haptics::instance()->recorded(), QList<Haptics::Kind>{Haptics::Kind::SelectionClick});
        SnackHost::instance()->triggerAction();
        QCOMPARE(m_store->pinnedLines(), QStringList({"U1"}));
    }

    // U2 is taken from index 1 and U4 then joins at the end, giving U1, U3, U4. The undo puts U2
    // back at 1, not at the end.
    void unpinUndoRestoresTheOldPosition() {
        useLanguage(QStringLiteral("en"));
        for (const char* line : {"U1", "U2", "U3"}) m_store->pinLine(line);
        togglePinnedLine(m_store.get(), "U2");
        QCOMPARE(SnackHost::instance()->text(), QStringLiteral("U2 unpinned"));
        QCOMPARE(SnackHost::instance()->actionLabel(), QStringLiteral("Undo"));
        // The list changes elsewhere before the undo: the line still goes back to index 1.
        m_store->pinLine("U4");
        SnackHost::instance()->triggerAction();
        QCOMPARE(m_store->pinnedLines(), QStringList({"U1", "U2", "U3", "U4"}));
    }

    // The undo outlives the caller and even the store: it only ever touches a live store.
    void undoAfterTheStoreIsGoneDoesNothing() {
        m_store->pinLine("U1");
        togglePinnedLine(m_store.get(), "U1");
        m_store.reset();
        // The message is still up and its action still runs; with the store gone it changes
        // nothing, but the bar closes as usual.
        SnackHost::instance()->triggerAction();
        QVERIFY(!SnackHost::instance()->shown());
    }

    // Minutes are rounded down: 3599 s is 59 min, and from 3600 s the label is the clock time.
    // Under a minute, and also for past times, atStop decides between "now" and "< 1 min"; at 60 s
    // it no longer matters.
    void countdown_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("atStop");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("english");
        QTest::newRow("59 min 59 s") << 59 * 60 + 59 << false << "59 min" << "59 min";
        QTest::newRow("60 min: the clock time") << 3600 << false << "09:00" << "09:00";
        QTest::newRow("30 s, none at the stop") << 30 << false << "< 1 min" << "< 1 min";
        QTest::newRow("30 s, one at the stop") << 30 << true << "jetzt" << "now";
        QTest::newRow("past, none at the stop") << -90 << false << "< 1 min" << "< 1 min";
        QTest::newRow("past, one at the stop") << -90 << true << "jetzt" << "now";
        QTest::newRow("1 min at the stop") << 60 << true << "1 min" << "1 min";
    }
    void countdown() {
        QFETCH(int, seconds);
        QFETCH(bool, atStop);
        QFETCH(QString, german);
        QFETCH(QString, english);
        // The current time is passed in, so the result does not depend on the real clock: 8:00
        // plus 3600 s gives the 09:00 of the second row.
        const QDateTime now(QDate(2025, 3, 4), QTime(8, 0));
        QCOMPARE(lineCountdownLabel(now.addSecs(seconds), now, atStop), german);
        useLanguage(QStringLiteral("en"));
        QCOMPARE(lineCountdownLabel(now.addSecs(seconds), now, atStop), english);
    }
};

QTEST_GUILESS_MAIN(TestSharedActions)
#include "test_shared_actions.moc"
