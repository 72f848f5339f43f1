/*
 * Reads single members out of a JSON object. The optional... functions look the key up, treat a
 * missing or null member as no value and throw wrongShape() on a wrong type. integer() itself does
 * not throw; optionalInt turns its empty result into the exception.
 */
#include "utils/json_read.h"

#include <cmath>
#include <limits>

#include "utils/read_error.h"

namespace JsonRead {

namespace {
bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }
}  // namespace

std::optional<int> integer(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    // JSON has one number type, so 5.0 passes as 5 while 5.5 is refused.
    if (!std::isfinite(d) || d != std::floor(d)) return std::nullopt;
    // Must precede the cast, as converting a double outside the int range is undefined behaviour.
    if (d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(d);
}

std::optional<QString> optionalText(const QJsonObject& json, QStringView key) {
    const QJsonValue v = json.value(key);
    if (absent(v)) return std::nullopt;
    if (!v.isString()) throw wrongShape();
    return v.toString();
}

std::optional<int> optionalInt(const QJsonObject& json, QStringView key) {
    const QJsonValue v = json.value(key);
    if (absent(v)) return std::nullopt;
    const auto i = integer(v);
    if (!i) throw wrongShape();
    return i;
}

std::optional<double> optionalNumber(const QJsonObject& json, QStringView key) {
    const QJsonValue v = json.value(key);
    if (absent(v)) return std::nullopt;
    if (!v.isDouble()) throw wrongShape();
    return v.toDouble();
}

QJsonObject optionalObject(const QJsonObject& json, QStringView key) {
    const QJsonValue v = json.value(key);
    if (absent(v)) return {};
    if (!v.isObject()) throw wrongShape();
    return v.toObject();
}

}  // namespace JsonRead
