#pragma once
// Shared helpers of the benchmarks: input files from the project and the shared folder.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>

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

}  // namespace BenchUtil
