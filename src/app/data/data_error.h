#pragma once
// The failure of a data file reader: a technical, unlocalised detail for the debug log. The
// station repository turns it into the absence of the optional file, or into a localised
// load failure for the station file.

#include <QString>
#include <stdexcept>

#include "app_export.h"

class KOLVANE_APP_EXPORT DataError : public std::runtime_error {
public:
    explicit DataError(const QString& detail) : std::runtime_error(detail.toStdString()) {}
    QString detail() const { return QString::fromStdString(what()); }
};
