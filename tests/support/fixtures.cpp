/*
 * Reads test data from two places: the project's own tree, and a shared folder that may be absent.
 * A project fixture that can't be opened gives a warning and empty bytes, while a shared one gives
 * nothing and no warning, so that a test can skip itself.
 */
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include "data/station_repository.h"
#include "task_outcome.h"

namespace Fixtures {

QString projectPath(const QString& relative) {
    return QDir(QStringLiteral(KOLVANE_SOURCE_DIR)).filePath(relative);
}

QString railData() {
    return projectPath(QStringLiteral("tests/data"));
}

std::shared_ptr<const StationRepository> loadRepository(const QString& railFolder) {
    const auto loaded =
        TaskTest::run(StationRepository::load({}, railFolder.isEmpty() ? railData() : railFolder), 20000);
    // A failed load only prints a warning here, so the caller has to check for null.
    if (!loaded.value) qWarning("the repository did not load");
    return loaded.value.value_or(nullptr);
}

QString sharedPath(const QString& relative) {
    // Tests may point elsewhere; otherwise the shared folder sits beside the project.
    QString root = qEnvironmentVariable("KOLVANE_SHARED_DIR");
    if (root.isEmpty()) root = QDir(QStringLiteral(KOLVANE_SOURCE_DIR)).filePath(QStringLiteral("../shared"));
    const QString path = QDir(root).filePath(relative);
    // An empty string stands for a path that isn't there; shared() turns it into nullopt before
    // trying to open a file.
    return QFileInfo::exists(path) ? QDir::cleanPath(path) : QString();
}

QByteArray read(const QString& name) {
    QFile file(projectPath(QStringLiteral("tests/fixtures/") + name));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("fixture %s is missing", qPrintable(name));
        return {};
    }
    return file.readAll();
}

std::optional<QByteArray> shared(const QString& name) {
    const QString path = sharedPath(QStringLiteral("fixtures/") + name);
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

}  // namespace Fixtures
