#include "data/data_read.h"

#include "utils/json_read.h"

namespace DataRead {

namespace {
[[noreturn]] void fail(const QString& where, const char* what) {
    throw DataError(QStringLiteral("%1: %2").arg(where, QLatin1String(what)));
}
}  // namespace

QJsonArray array(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isArray()) fail(QLatin1String(key), v.isUndefined() ? "missing" : "not an array");
    return v.toArray();
}

QJsonObject object(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isObject()) fail(QLatin1String(key), v.isUndefined() ? "missing" : "not an object");
    return v.toObject();
}

int integer(const QJsonValue& value, const QString& where) {
    const auto i = JsonRead::integer(value);
    if (!i) fail(where, "not a whole number");
    return *i;
}

int integer(const QJsonValue& value, int low, int high, const QString& where) {
    const int i = integer(value, where);
    if (i < low || i > high) fail(where, "out of range");
    return i;
}

QString text(const QJsonValue& value, const QString& where) {
    if (!value.isString()) fail(where, "not a text");
    return value.toString();
}

double number(const QJsonValue& value, const QString& where) {
    if (!value.isDouble()) fail(where, "not a number");
    return value.toDouble();
}

QJsonArray array(const QJsonValue& value, const QString& where) {
    if (!value.isArray()) fail(where, "not an array");
    return value.toArray();
}

QJsonValue at(const QJsonArray& array, qsizetype index, const QString& where) {
    if (index >= array.size()) fail(where, "too short");
    return array.at(index);
}

QDate date(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isString()) fail(QLatin1String(key), v.isUndefined() ? "missing" : "not a text");
    const QString s = v.toString();
    bool digits = s.size() == 8;
    for (QChar c : s) digits = digits && c >= u'0' && c <= u'9';
    if (!digits) fail(QLatin1String(key), "not eight digits");
    const QDate d(s.left(4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt());
    if (!d.isValid()) fail(QLatin1String(key), "not a date");
    return d;
}

QByteArray bitmap(const QJsonValue& value, qsizetype minBytes, const QString& where) {
    const QString s = text(value, where);
    const auto decoded = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || s.size() % 4 != 0) fail(where, "bad base64");
    if (decoded.decoded.size() < minBytes) fail(where, "bitmap shorter than the days need");
    return decoded.decoded;
}

}  // namespace DataRead
