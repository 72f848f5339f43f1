#pragma once
// Licences of shipped third-party material, listed by the about dialog. Sources are
// evaluated only when the licences are listed.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "app_export.h"

struct KOLVANE_APP_EXPORT LicenseEntry {
    QString package;
    QStringList paragraphs;
};

class KOLVANE_APP_EXPORT LicenseRegistry {
public:
    using Source = std::function<QList<LicenseEntry>()>;
    static void addSource(Source source);
    // Every source's entries, in the order the sources were added.
    static QList<LicenseEntry> collect();
    static void clear();
    // Adds the licences of the shipped icon font and of Qt once (again after clear()).
    static void registerBundled();

    // One entry for `package` whose text is the file at `path`, split into paragraphs at
    // line breaks; none when the file cannot be read.
    static QList<LicenseEntry> fromFile(const QString& package, const QString& path);
};
