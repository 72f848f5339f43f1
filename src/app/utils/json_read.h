#pragma once
// Strict readers of single JSON members. Missing and null members are "no value"; a member of
// another JSON type than the one asked for throws wrongShape().

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "app_export.h"

namespace JsonRead {

// A number that is a whole value within int range; nothing for anything else.
KOLVANE_APP_EXPORT std::optional<int> integer(const QJsonValue& value);

// The member as text; nothing when missing or null; throws when of another type.
KOLVANE_APP_EXPORT std::optional<QString> optionalText(const QJsonObject& json, QStringView key);
// The member as a whole number; nothing when missing or null; throws for other types and
// for numbers with a fraction.
KOLVANE_APP_EXPORT std::optional<int> optionalInt(const QJsonObject& json, QStringView key);
// The member as any number; nothing when missing or null; throws for other types.
KOLVANE_APP_EXPORT std::optional<double> optionalNumber(const QJsonObject& json, QStringView key);
// The member as an object; empty when missing or null; throws for other types.
KOLVANE_APP_EXPORT QJsonObject optionalObject(const QJsonObject& json, QStringView key);

}  // namespace JsonRead
