#pragma once
// Shared helpers of the benchmarks: input files from the project and the shared folder,
// scratch folders for a whole application, a thread clock, the floor of a distance pass and
// a child process timed to its first line.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "utils/geo.h"
#include "utils/vector_state.h"

namespace BenchUtil {

inline QString sharedPath(const QString& relative) {
    QString root = qEnvironmentVariable("KOLVANE_SHARED_DIR");
    if (root.isEmpty()) root = QStringLiteral(KOLVANE_SOURCE_DIR "/../shared");
    return QDir(root).filePath(relative);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing input: %s\n", qPrintable(path));
        return {};
    }
    return file.readAll();
}

// The application's cache and runtime folders in `scratch`, fresh and the user's own, so
// that a benchmark neither reads nor leaves anything of a real run. Before the Qt application.
inline void useScratchFolders(const QTemporaryDir& scratch) {
    qputenv("XDG_CACHE_HOME", scratch.filePath(QStringLiteral("cache")).toUtf8());
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

// CPU time of the calling thread: a split of one run into parts stays fair on a busy machine.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock, duration>;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec));
    }
};

// Median thread CPU time in nanoseconds of one haversine pass over `points` towards `to`,
// measured by a helper process built from the same source that never loads Qt (no QML, no Qt
// hash has run there), so its vector registers are as clean as this machine allows; 0 if it
// failed. Benchmarks measured in this process clear the registers' upper halves before their
// timed loops with clearUpperVectorState(), as the module's own passes do.
inline double floorPassNs(const std::vector<LatLon>& points, LatLon to, int passes) {
    QProcess helper;
    helper.start(QStringLiteral(KOLVANE_FLOOR_HELPER), {});
    if (!helper.waitForStarted(10000)) return 0;
    QByteArray input = QByteArray::number(qlonglong(points.size())) + ' ' + QByteArray::number(to.lat, 'g', 17) +
                       ' ' + QByteArray::number(to.lon, 'g', 17) + ' ' + QByteArray::number(passes) + '\n';
    for (const LatLon& p : points)
        input += QByteArray::number(p.lat, 'g', 17) + ' ' + QByteArray::number(p.lon, 'g', 17) + '\n';
    helper.write(input);
    helper.closeWriteChannel();
    if (!helper.waitForFinished(60000) || helper.exitCode() != 0) return 0;
    return helper.readAllStandardOutput().trimmed().toDouble();
}

// `program` started with `arguments` in `env` and timed to its first line of output: the
// seconds until that line (or until 30 s without output) and what it had printed by then.
struct FirstLine {
    double seconds = 0;
    QByteArray line;
};
inline FirstLine timeToFirstLine(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& env) {
    QProcess child;
    child.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    QByteArray line;
    while (!line.contains('\n') && child.waitForReadyRead(30000)) line += child.readAllStandardOutput();
    const double seconds = timer.nsecsElapsed() / 1e9;
    child.waitForFinished(10000);
    return {seconds, line};
}

}  // namespace BenchUtil
