// The preferences file under crashes: a child process writes preferences in a loop and is
// killed with SIGKILL at random moments. After every kill the file must load and hold every
// value of the last write the child completed (or of the one it was in, if that got through).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <random>
#include <signal.h>

#include "preference_steps.h"

using namespace PreferenceSteps;

class TestPreferenceCrash : public QObject {
    Q_OBJECT

private slots:
    void everyKillLeavesTheLastCompletedWrite() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("settings.json");
        std::mt19937 random(16);
        constexpr int kRuns = 300;

        int lost = 0, unreadable = 0, killedMidWrite = 0, startFailures = 0;
        qint64 next = 1, totalSteps = 0;
        for (int run = 0; run < kRuns; ++run) {
            QProcess child;
            child.setProcessChannelMode(QProcess::SeparateChannels);
            child.start(QStringLiteral(KOLVANE_PREFERENCE_WRITER), {path, QString::number(next)});
            QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));

            // Kill after a random number of reported steps, then after a random bit of work
            // more, so the kill lands anywhere inside a write.
            const int reports = std::uniform_int_distribution<int>(0, 30)(random);
            const int spin = std::uniform_int_distribution<int>(0, 400000)(random);
            QByteArray out;
            while (out.count('\n') < reports && child.state() == QProcess::Running) {
                if (child.waitForReadyRead(10000)) out += child.readAllStandardOutput();
                else break;
            }
            volatile unsigned sink = 0;
            for (int i = 0; i < spin; ++i) sink = sink + unsigned(i);
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished(10000);
            out += child.readAllStandardOutput();
            if (child.exitStatus() != QProcess::CrashExit) ++startFailures;  // ended on its own

            // The last whole line is the last completed step.
            qint64 last = next - 1;
            const QList<QByteArray> lines = out.split('\n');
            for (int i = 0; i + 1 < lines.size(); ++i) last = lines[i].toLongLong();
            totalSteps += last - (next - 1);

            PreferenceStore store(path);
            const bool loaded = store.load() && QDir(dir.path()).entryList({"*.unreadable-*"}).isEmpty();
            if (!loaded) {
                ++unreadable;
                QFAIL(qPrintable(QStringLiteral("run %1: the file did not load after step %2").arg(run).arg(last)));
            }
            if (holdsAfter(store, last)) {
                next = last + 1;
            } else if (holdsAfter(store, last + 1)) {
                ++killedMidWrite;  // the write in progress had already landed
                next = last + 2;
            } else {
                ++lost;
                qWarning() << "run" << run << "lost the write of step" << last;
                next = last + 1;
            }
        }
        // A kill during a write may leave its unfinished temporary file beside the settings
        // file; that costs no value, so it is only counted.
        const QStringList leftovers = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        qInfo("preference crash test: %d runs, %lld completed writes, %d kills after a write landed but "
              "before it was reported, %d lost writes, %d unreadable files, %d children that ended on their "
              "own, %lld files in the folder",
              kRuns, totalSteps, killedMidWrite, lost, unreadable, startFailures,
              static_cast<long long>(leftovers.size()));
        QCOMPARE(lost, 0);
        QCOMPARE(unreadable, 0);
        QCOMPARE(startFailures, 0);
        QVERIFY(leftovers.contains(QStringLiteral("settings.json")));
    }
};

QTEST_GUILESS_MAIN(TestPreferenceCrash)
#include "test_preference_crash.moc"
