// Preferences file, settings store and launch-link parsing.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "services/preference_store.h"
#include "services/settings_store.h"
#include "services/widget_sync.h"
#include "virtual_clock.h"

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// Takes from this thread the superuser's right to read and write any file, so that a file's
// mode bits hold for the tests (run as root) as they do for any user. Gives it back at the end.
class FileModesApply {
public:
    // If either system call fails, m_reduced stays false and the destructor leaves the thread
    // alone. The caller can't tell from the object, so it has to probe whether the mode bits
    // really hold.
    FileModesApply() {
#ifdef Q_OS_LINUX
        if (syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // Both capabilities have numbers below 32, so their bits sit in the first of the two
        // words. Only the effective set is cleared: they stay in the permitted set, which is what
        // lets the destructor raise them again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_reduced = syscall(SYS_capset, &m_header, reduced) == 0;
#endif
    }
    ~FileModesApply() {
#ifdef Q_OS_LINUX
        if (m_reduced) syscall(SYS_capset, &m_header, m_saved);
#endif
    }
    // A copy would put the saved rights back at its own end, while the original is still meant to
    // hold them down.
    FileModesApply(const FileModesApply&) = delete;
    FileModesApply& operator=(const FileModesApply&) = delete;

private:
#ifdef Q_OS_LINUX
    // Pid 0 means the calling thread, so the object must be destroyed on the thread that made it.
    // Version 3 of the interface reads and writes two data structs, hence the arrays of two.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_reduced = false;
#endif
};

// A missing or unreadable file gives the same empty result as an empty one, so callers compare
// with text that is not empty.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. A failed check marks the running test as failed but returns from
// this helper alone, so the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

// The tests share one temporary folder. Most write through one store and then read the file with a
// second one, so that the values checked come from disk and not from the first store's memory.
class TestPreferences : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath("settings.json"); }

private slots:
    // Runs before each test and each data row. It deletes settings.json alone, so a test that
    // leaves a moved-aside file must remove that itself.
    void init() { QFile::remove(path()); }

    void valuesSurviveARestart() {
        {
            PreferenceStore store(path());
            // init() has removed the file, so this also shows that a missing file counts as a
            // successful load.
            QVERIFY(store.load());
            QVERIFY(store.setString("theme_mode", "dark"));
            QVERIFY(store.setStringList("pinned_lines", {"U1", "13A", "N25"}));
            QVERIFY(store.setBool("live_activity", false));
            QVERIFY(store.setString("gone", "x"));
            QVERIFY(store.remove("gone"));
        }
        PreferenceStore again(path());
        QVERIFY(again.load());
        QCOMPARE(again.getString("theme_mode"), std::optional<QString>("dark"));
        QCOMPARE(again.getStringList("pinned_lines"), std::optional<QStringList>({"U1", "13A", "N25"}));
        QCOMPARE(again.getBool("live_activity"), std::optional<bool>(false));
        QVERIFY(!again.contains("gone"));
    }

    // A getter gives no value for an entry of another type instead of converting it: 5 is not read
    // as "5", and one number among the texts of "b" rejects the whole list. Such entries don't
    // make load() fail.
    void valuesOfAnotherTypeAreIgnored() {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"a": 5, "b": ["x", 1], "c": "text", "d": {"x": 1}, "e": true})");
        file.close();
        PreferenceStore store(path());
        QVERIFY(store.load());
        QCOMPARE(store.getString("c"), std::optional<QString>("text"));
        QVERIFY(!store.getString("a"));
        QVERIFY(!store.getStringList("b"));
        QVERIFY(!store.getString("d"));
        QVERIFY(!store.getString("e"));
        QCOMPARE(store.getBool("e"), std::optional<bool>(true));
    }

    void unreadableFileIsKeptAside() {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"favorites\": [1, 2");  // cut off mid-write by someone else
        file.close();
        PreferenceStore store(path());
        // The expected warning has to be announced before the call that logs it. The test also
        // fails if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read"));
        QVERIFY(!store.load());
        QVERIFY(store.keys().isEmpty());
        // The new name ends in a time stamp, so the file is looked up by pattern. Exactly one
        // match shows that no second copy was made.
        const QStringList aside = QDir(m_dir.path()).entryList({"settings.json.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        QFile kept(m_dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{\"favorites\": [1, 2"));
        kept.remove();
    }

    void fileThatCannotBeOpenedIsNeverWrittenOver() {
        const QByteArray old = "{\"favorites\": \"[{\\\"diva\\\":60201234}]\", \"theme_mode\": \"dark\"}";
        writeFile(path(), old);
        {
            // The owner may still write, so it is the store's own restraint, not the file mode,
            // that has to keep the old bytes in place.
            QFile::setPermissions(path(), QFile::WriteOwner);  // unreadable, as when another program locks it
            FileModesApply modes;
            // Covers systems where FileModesApply does nothing or could not drop the rights.
            // Leaving here still runs its destructor.
            if (QFile probe(path()); probe.open(QIODevice::ReadOnly)) QSKIP("file modes do not stop this user reading");
            PreferenceStore store(path());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot open the settings file"));
            QVERIFY(!store.load());
            QVERIFY(store.held());
            QSignalSpy failed(&store, &PreferenceStore::writeFailed);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept in memory"));
            // The result tells whether the change reached the disk, not whether it was taken:
            // false here, yet the getter below returns "light".
            QVERIFY(!store.setString("theme_mode", "light"));
            QCOMPARE(failed.count(), 1);
            QCOMPARE(store.getString("theme_mode"), std::optional<QString>("light"));

            // Readable again, the file still waits for the next start: the stores began
            // without its values, so writing now would replace them.
            QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept in memory"));
            QVERIFY(!store.setBool("live_activity", false));
            QCOMPARE(failed.count(), 2);
        }
        QCOMPARE(contentsOf(path()), old);
        PreferenceStore next(path());
        // A new store reads the file afresh and is free to write. It finds "dark", as the "light"
        // of the held store lived in memory only, and its own write must leave "favorites" as it
        // was.
        QVERIFY(next.load());
        QVERIFY(!next.held());
        QCOMPARE(next.getString("theme_mode"), std::optional<QString>("dark"));
        QVERIFY(next.setString("language", "en"));
        QCOMPARE(next.getString("favorites"), std::optional<QString>("[{\"diva\":60201234}]"));
    }

    void unreadableFileThatCannotBeMovedAsideIsKept() {
        // Fixes the time that goes into the new file name: 15 December 2026, 07:00:00 gives the
        // digits 20261215070000 used below.
        ScopedVirtualClock clock(QDateTime(QDate(2026, 12, 15), QTime(7, 0), Qt::UTC));
        const QByteArray old = "{\"favorites\": [1, 2";
        writeFile(path(), old);
        // Something already holds the name the file would be moved to.
        const QString aside = path() + ".unreadable-20261215070000";
        // A folder with something in it can be neither replaced by a rename nor removed as an
        // empty one, so the move must fail.
        QVERIFY(QDir().mkpath(aside + "/inside"));

        PreferenceStore store(path());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read nor moved aside"));
        QVERIFY(!store.load());
        QVERIFY(store.held());
        QSignalSpy failed(&store, &PreferenceStore::writeFailed);
        // Two warnings are due from one call: a held store first tries the move again, and when
        // that fails it keeps the change in memory.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read nor moved aside"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept in memory"));
        QVERIFY(!store.setString("theme_mode", "dark"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(contentsOf(path()), old);

        // Once the file can be moved aside, the changes kept so far are written.
        QVERIFY(QDir(aside).removeRecursively());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read and was moved aside"));
        // This change triggers another try at the move, which now succeeds. The write that follows
        // carries the earlier "theme_mode" as well, as the next store confirms.
        QVERIFY(store.setString("language", "en"));
        QVERIFY(!store.held());
        QCOMPARE(contentsOf(aside), old);
        PreferenceStore next(path());
        QVERIFY(next.load());
        QCOMPARE(next.getString("theme_mode"), std::optional<QString>("dark"));
        QCOMPARE(next.getString("language"), std::optional<QString>("en"));
        QFile::remove(aside);
    }

    void failedWriteIsReportedAndValueKept() {
        // A regular file where the folder should be: the write cannot succeed.
        const QString blocker = m_dir.filePath("blocker");
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        PreferenceStore store(blocker + "/settings.json");
        // A path whose parent is a regular file loads like one with no file yet. The trouble shows
        // at the first write.
        QVERIFY(store.load());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be written"));
        QVERIFY(!store.setString("k", "v"));
        QCOMPARE(store.getString("k"), std::optional<QString>("v"));
    }

    // Each row gives the file's text and what the settings should read from it. Missing or unknown
    // values fall back to the light theme, no language and live activity on; "Dark" is unknown
    // because the match is case-sensitive.
    void settingsDefaultsAndStoredValues_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("live");
        QTest::newRow("nothing stored") << "{}" << int(SettingsStore::ThemeMode::Light) << "" << true;
        QTest::newRow("dark") << R"({"theme_mode":"dark"})" << int(SettingsStore::ThemeMode::Dark) << "" << true;
        QTest::newRow("wrong case") << R"({"theme_mode":"Dark"})" << int(SettingsStore::ThemeMode::Light) << "" << true;
        QTest::newRow("system") << R"({"theme_mode":"system"})" << int(SettingsStore::ThemeMode::System) << "" << true;
        QTest::newRow("empty language") << R"({"language":""})" << int(SettingsStore::ThemeMode::Light) << "" << true;
        QTest::newRow("english, no live")
            << R"({"language":"en","live_activity":false})" << int(SettingsStore::ThemeMode::Light) << "en" << false;
    }
    void settingsDefaultsAndStoredValues() {
        QFETCH(QString, json);
        QFETCH(int, theme);
        QFETCH(QString, language);
        QFETCH(bool, live);
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json.toUtf8());
        file.close();
        PreferenceStore prefs(path());
        QVERIFY(prefs.load());
        SettingsStore settings(&prefs);
        QCOMPARE(int(settings.themeMode()), theme);
        QCOMPARE(settings.languageCode(), language);
        // An empty code and a missing locale go together: the locale is set exactly when the code
        // is not empty.
        QCOMPARE(settings.locale().has_value(), !language.isEmpty());
        QCOMPARE(settings.liveActivity(), live);
    }

    void settingsChangesPersist() {
        {
            PreferenceStore prefs(path());
            QVERIFY(prefs.load());
            SettingsStore settings(&prefs);
            QSignalSpy spy(&settings, &SettingsStore::changed);
            settings.setThemeMode(SettingsStore::ThemeMode::Dark);
            // "iw" is the old code for Hebrew and is turned into the current "he" when set.
            settings.setLanguage(QStringLiteral("iw"));
            QCOMPARE(settings.languageCode(), QStringLiteral("he"));
            settings.setLanguage(QStringLiteral("en"));
            settings.setLiveActivity(false);
            // One signal for each setter call above: theme, language twice, live activity.
            QCOMPARE(spy.count(), 4);
        }
        {
            PreferenceStore prefs(path());
            QVERIFY(prefs.load());
            SettingsStore settings(&prefs);
            QCOMPARE(settings.themeMode(), SettingsStore::ThemeMode::Dark);
            QCOMPARE(settings.languageCode(), QStringLiteral("en"));
            QVERIFY(!settings.liveActivity());
            settings.setLanguage(std::nullopt);
        }
        PreferenceStore prefs(path());
        QVERIFY(prefs.load());
        // Setting no language removes the key from the file instead of storing an empty text.
        QVERIFY(!prefs.contains("language"));
        QVERIFY(!SettingsStore(&prefs).locale());
    }

    void launchLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("diva");  // -1: none
        QTest::addColumn<bool>("ride");
        QTest::newRow("station") << "kolvane://station?diva=42" << 42 << false;
        // The number must be valid as a whole: "12a" gives none, not 12.
        QTest::newRow("not an integer") << "kolvane://station?diva=12a" << -1 << false;
        QTest::newRow("no diva") << "kolvane://leave?homeWidget" << -1 << false;
        // The scheme is a different one here, so a ride link is not recognised by its scheme.
        QTest::newRow("ride") << "x://ride" << -1 << true;
        // 99999999999 is above 2147483647, the largest 32-bit int, and must give no number instead
        // of a wrapped one.
        QTest::newRow("too large") << "kolvane://s?diva=99999999999" << -1 << false;
    }
    void launchLinks() {
        QFETCH(QString, link);
        QFETCH(int, diva);
        QFETCH(bool, ride);
        const auto parsed = WidgetSync::divaOf(QUrl(link));
        QCOMPARE(parsed.value_or(-1), diva);
        QCOMPARE(WidgetSync::isRide(QUrl(link)), ride);
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
