#pragma once
// Shared helpers of the benchmarks: input files from the project and the shared folder.
#include <QDir>
#include <QFile>
#include <QString>
#include <chrono>
#include <cstdio>
#include <ctime>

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

}  // namespace BenchUtil
