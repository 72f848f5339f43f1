/*
 * Holds a process-wide list of functions that deliver licence texts. Registering one reads nothing
 * yet: the files are opened when collect() runs the sources in the order they were added, and
 * again on each further call.
 */
#include "utils/licenses.h"

#include <QFile>
#include <QRegularExpression>

namespace {
QList<LicenseRegistry::Source>& sources() {
    static QList<LicenseRegistry::Source> list;
    return list;
}
bool& bundledRegistered() {
    static bool registered = false;
    return registered;
}
}  // namespace

void LicenseRegistry::addSource(Source source) {
    sources().append(std::move(source));
}

QList<LicenseEntry> LicenseRegistry::collect() {
    QList<LicenseEntry> all;
    for (const Source& source : std::as_const(sources())) all += source();
    return all;
}

void LicenseRegistry::clear() {
    sources().clear();
    // Without this reset, registerBundled() would do nothing after a clear().
    bundledRegistered() = false;
}

void LicenseRegistry::registerBundled() {
    // Keeps repeated calls from listing the bundled licences twice.
    if (bundledRegistered()) return;
    bundledRegistered() = true;
    addSource([] { return fromFile(QStringLiteral("Material Icons"), QStringLiteral(":/assets/fonts/LICENSE")); });
    addSource([] { return fromFile(QStringLiteral("Qt"), QStringLiteral(":/assets/legal/qt_license.txt")); });
}

QList<LicenseEntry> LicenseRegistry::fromFile(const QString& package, const QString& path) {
    QFile file(path);
    // A file that cannot be opened adds no entry, and collect() carries on with the other sources.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    return {LicenseEntry{package, text.split(QRegularExpression(QStringLiteral("\\r?\\n")))}};
}
