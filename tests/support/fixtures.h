#pragma once
// Test data: the project's own small fixtures under tests/fixtures/, and the recorded
// operator answers under ../shared/fixtures/ when that folder is present.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class StationRepository;

namespace Fixtures {

// tests/fixtures/<name>; fails the calling test (QFAIL-style message) when missing.
QByteArray read(const QString& name);
// ../shared/fixtures/<name>, or nothing when the shared folder is absent.
std::optional<QByteArray> shared(const QString& name);
// ../shared/<relative>: a path into the shared folder, or empty when it is absent.
QString sharedPath(const QString& relative);
QString projectPath(const QString& relative);
// tests/data: the schematic rail timetable and run index (invented times over the real
// stops) that the generator writes for the tests; the folder to load them from in place of
// the application's own.
QString railData();
// The repository as start-up loads it: the application's own stations, with trains.json and
// trips.json from `railFolder` (railData() when empty). Null when loading failed.
std::shared_ptr<const StationRepository> loadRepository(const QString& railFolder = {});

}  // namespace Fixtures

// Skips the current test cleanly when a shared fixture is not there.
#define KOLVANE_SHARED_FIXTURE(var, name)                                                     \
    const std::optional<QByteArray> var##_opt = Fixtures::shared(name);                       \
    if (!var##_opt) QSKIP(qPrintable(QStringLiteral("../shared/fixtures/%1 is absent").arg(name))); \
    const QByteArray& var = *var##_opt
