#pragma once
// Strict readers shared by the data file parsers: every violation throws DataError naming
// the place, never undefined behaviour further on. The place text is only built on failure.
//
// Elements are read in place, as QJsonValueConstRef into their array: taking a QJsonValue
// copy of every element (QJsonArray::at, operator[]) costs a reference count up and down
// and a value to dispose each time, and the files hold a few hundred thousand of them. A
// reference is valid as long as the array it points into.

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <limits>
#include <vector>

#include "data/data_error.h"

namespace DataRead {

// Where a value sits: "trips[12][3]", "lines.13A[0]".
struct Where {
    const char* list;
    qsizetype i = -1;
    qsizetype j = -1;
    QStringView key = {};
    QString toString() const;
};

[[noreturn]] void fail(const Where& where, const char* what);

// Why `value` (read as a double, NaN for anything but a number) is no whole number within
// [low, high].
[[noreturn]] void wrongNumber(double value, const Where& where);

// Element `index` of an array, unchecked: `index` must be below its size.
inline QJsonValueConstRef item(const QJsonArray& array, qsizetype index) { return array.constBegin()[index]; }

// A required member of the given JSON type.
QJsonArray array(const QJsonObject& json, const char* key);
QJsonObject object(const QJsonObject& json, const char* key);

// A whole number within [low, high] (any int when not given). A number stored whole, or as
// a double without fraction, reads as itself; anything else as a value outside every int range.
template <typename Value>
int integer(const Value& value, int low, int high, const Where& where) {
    const qint64 i = value.toInteger(std::numeric_limits<qint64>::min());
    if (i >= low && i <= high) return int(i);
    wrongNumber(value.toDouble(std::numeric_limits<double>::quiet_NaN()), where);
}
template <typename Value>
int integer(const Value& value, const Where& where) {
    return integer(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), where);
}
template <typename Value>
QString text(const Value& value, const Where& where) {
    if (!value.isString()) fail(where, "not a text");
    return value.toString();
}
template <typename Value>
double number(const Value& value, const Where& where) {
    if (!value.isDouble()) fail(where, "not a number");
    return value.toDouble();
}
template <typename Value>
QJsonArray array(const Value& value, const Where& where) {
    if (!value.isArray()) fail(where, "not an array");
    return value.toArray();
}
// An array of at least `fields` elements, read with item() below that count.
template <typename Value>
QJsonArray record(const Value& value, qsizetype fields, const Where& where) {
    QJsonArray out = array(value, where);
    if (out.size() < fields) fail(where, "too short");
    return out;
}

// A whole array of whole numbers within [low, high], appended to `out` (a std::vector or
// QList of int); the bulk of the files.
template <typename Value, typename List>
void integers(const Value& value, int low, int high, const Where& where, List& out) {
    const QJsonArray list = array(value, where);
    out.reserve(out.size() + decltype(out.size())(list.size()));
    for (const QJsonValueConstRef v : list) out.push_back(integer(v, low, high, where));
}
template <typename Value>
std::vector<int> integers(const Value& value, int low, int high, const Where& where) {
    std::vector<int> out;
    integers(value, low, high, where, out);
    return out;
}

// "validFrom": eight digits yyyymmdd forming a real date.
QDate date(const QJsonObject& json, const char* key);
// Standard base64 of a bitmap that holds at least `minBytes` bytes.
QByteArray bitmap(const QString& base64, qsizetype minBytes, const Where& where);
template <typename Value>
QByteArray bitmap(const Value& value, qsizetype minBytes, const Where& where) {
    return bitmap(text(value, where), minBytes, where);
}

}  // namespace DataRead
