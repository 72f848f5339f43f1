// The display wrapper (tests/support/with-xvfb) that every screen test runs in: many
// commands started through it at once each get a working display of their own, which only
// their own cookie opens, and each server goes with its command however that ends.
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

const QString kWrapper = QStringLiteral(KOLVANE_WITH_XVFB);

// The command: asks its display for the root window, reports the display, its cookie's file,
// the root's geometry, its own process id and its server's (which the wrapper keeps beside
// the cookie) on one line, keeps a copy of the cookie in $1, then waits for a line and ends
// as $2 says (without one, when the test has gone, at once).
const QString kCommand = QStringLiteral(R"sh(
geometry=$(xwininfo -root | sed -n 's/^ *-geometry //p')
[ -n "$geometry" ] || { echo "no display"; exit 90; }
cp "$XAUTHORITY" "$1"
echo "$DISPLAY $XAUTHORITY $geometry $$ $(cat "${XAUTHORITY%/*}/pid")"
read line || exit 1
eval "$2"
)sh");

struct Report {
    QString display;
    QString authority;
    QString geometry;
    qint64 pid = 0;
    qint64 server = 0;
};

// Whether process `pid` still runs (one that has ended but is not yet reaped does not).
bool running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line[state] != 'Z';
}

// The wrapper with `options` around the command, which keeps its cookie in `cookieCopy` and
// ends by `ending`; in a process group of its own when `ownGroup`.
std::unique_ptr<QProcess> startWrapped(const QStringList& options, const QString& cookieCopy, const QString& ending,
                                       bool ownGroup = false) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KOLVANE_DISPLAY"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (ownGroup) process->setChildProcessModifier([] { ::setpgid(0, 0); });
    process->start(kWrapper, options + QStringList{"sh", "-c", kCommand, "sh", cookieCopy, ending});
    return process;
}

// The command's report, once it has written its line; empty while it has not.
std::optional<Report> report(QProcess& process) {
    if (!process.canReadLine()) return std::nullopt;
    const QStringList words = QString::fromUtf8(process.readLine()).trimmed().split(QLatin1Char(' '));
    if (words.size() != 5) {
        Report unknown;
        unknown.display = words.join(QLatin1Char(' '));
        return unknown;
    }
    return Report{words[0], words[1], words[2], words[3].toLongLong(), words[4].toLongLong()};
}

// Whether the root window of `display` can be asked for with the cookie in `authority`.
bool opens(const QString& display, const QString& authority) {
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XAUTHORITY"), authority);
    client.setProcessEnvironment(env);
    client.start(QStringLiteral("xwininfo"), {"-root", "-display", display});
    return client.waitForFinished(30000) && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
}

}  // namespace

class TestWithXvfb : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty(),
                 "xwininfo (x11-utils) is missing: scripts/install-deps test");
    }

    void everyCommandHasADisplayOfItsOwn() {
        constexpr int kCommands = 48;
        std::vector<std::unique_ptr<QProcess>> wrapped;
        QStringList copies;
        for (int i = 0; i < kCommands; ++i) {
            copies << m_dir.filePath(QStringLiteral("cookie%1").arg(i));
            // Every sixth on a screen of another size.
            const QStringList options = i % 6 == 5 ? QStringList{"--screen", "640x480x24"} : QStringList{};
            wrapped.push_back(startWrapped(options, copies.last(), QStringLiteral("exit 3")));
        }
        std::vector<std::optional<Report>> reports(kCommands);
        const auto allReported = [&] {
            bool all = true;
            for (int i = 0; i < kCommands; ++i) {
                if (!reports[i]) reports[i] = report(*wrapped[i]);
                all = all && reports[i].has_value();
            }
            return all;
        };
        QVERIFY(QTest::qWaitFor(allReported, 60000));

        QSet<QString> displays;
        for (int i = 0; i < kCommands; ++i) {
            const Report& r = *reports[i];
            QVERIFY2(r.display.startsWith(QLatin1Char(':')), qPrintable(r.display));
            QVERIFY2(running(r.server), qPrintable(r.display));
            QCOMPARE(r.geometry, i % 6 == 5 ? QStringLiteral("640x480+0+0") : QStringLiteral("1280x1024+0+0"));
            displays.insert(r.display);
        }
        QCOMPARE(displays.size(), kCommands);

        // A command's cookie opens its own display and no other, all servers running.
        for (int i = 0; i < kCommands; ++i) {
            QVERIFY2(opens(reports[i]->display, copies[i]), qPrintable(reports[i]->display));
            const Report& next = *reports[(i + 1) % kCommands];
            QVERIFY2(!opens(next.display, copies[i]), qPrintable(next.display + " opened with the cookie of " + reports[i]->display));
        }

        for (const auto& process : wrapped) process->write("\n");
        for (int i = 0; i < kCommands; ++i) {
            QVERIFY(wrapped[i]->waitForFinished(30000));
            QCOMPARE(wrapped[i]->exitStatus(), QProcess::NormalExit);
            QCOMPARE(wrapped[i]->exitCode(), 3);
            // The server and the private cookie are gone with the command. (Its display number
            // is free again: a server of another test may have it by now.)
            QVERIFY2(!running(reports[i]->server), qPrintable(reports[i]->display));
            QVERIFY(!QFileInfo::exists(reports[i]->authority));
        }
    }

    // However the command ends, the server goes, and the wrapper ends as the command did.
    void serverGoesWithTheCommand_data() {
        QTest::addColumn<QString>("ending");    // how the command ends once it has a line
        QTest::addColumn<int>("signal");        // what the test sends, 0 for a line
        QTest::addColumn<bool>("group");        // to the wrapper's whole process group
        QTest::addColumn<int>("endedBy");       // the signal that ends the wrapper, 0 for none
        QTest::newRow("exit status") << "exit 0" << 0 << false << 0;
        QTest::newRow("killed by a signal") << "ulimit -c 0; kill -s ABRT $$" << 0 << false << SIGABRT;
        QTest::newRow("wrapper terminated") << "exec sleep 300" << SIGTERM << false << SIGTERM;
        // As ctest's time-out does.
        QTest::newRow("process group killed") << "exec sleep 300" << SIGKILL << true << SIGKILL;
        QTest::newRow("wrapper killed alone") << "exec sleep 300" << SIGKILL << false << SIGKILL;
    }
    void serverGoesWithTheCommand() {
        QFETCH(QString, ending);
        QFETCH(int, signal);
        QFETCH(bool, group);
        QFETCH(int, endedBy);
        const QString copy = m_dir.filePath(QStringLiteral("cookie-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        auto wrapped = startWrapped({}, copy, ending, group);
        std::optional<Report> r;
        QVERIFY(QTest::qWaitFor([&] { return (r = report(*wrapped)).has_value(); }, 30000));
        QVERIFY2(r->pid > 0 && running(r->server), qPrintable(r->display));
        QVERIFY(opens(r->display, copy));

        const qint64 wrapper = wrapped->processId();
        if (signal == 0) wrapped->write("\n");
        else ::kill(group ? -pid_t(wrapper) : pid_t(wrapper), signal);
        QVERIFY(wrapped->waitForFinished(30000));
        if (endedBy == 0) {
            QCOMPARE(wrapped->exitStatus(), QProcess::NormalExit);
            QCOMPARE(wrapped->exitCode(), 0);
        } else {
            QCOMPARE(wrapped->exitStatus(), QProcess::CrashExit);
            QCOMPARE(wrapped->exitCode(), endedBy);
        }
        // Killed alone, the wrapper leaves its command behind; the server goes all the same.
        QTRY_VERIFY_WITH_TIMEOUT(!running(r->server), 10000);
        if (::kill(pid_t(r->pid), 0) == 0) ::kill(pid_t(r->pid), SIGKILL);
    }

    void displayOfTheUsersChoice() {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KOLVANE_DISPLAY"), QStringLiteral(":4242"));
        process.setProcessEnvironment(env);
        process.start(kWrapper, {"sh", "-c", "echo \"$DISPLAY\""});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.readAllStandardOutput().trimmed(), QByteArray(":4242"));
    }

    void serverThatCannotStart() {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KOLVANE_DISPLAY"));
        process.setProcessEnvironment(env);
        process.start(kWrapper, {"--screen", "banana", "sh", "-c", "echo ran"});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QVERIFY(process.readAllStandardError().contains("Invalid screen configuration banana"));
    }
};

QTEST_GUILESS_MAIN(TestWithXvfb)
#include "test_with_xvfb.moc"
