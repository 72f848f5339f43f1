#include "data/data_read.h"

#include <QCborArray>
#include <QCborValue>
#include <cmath>
#include <limits>

namespace DataRead {

QString Where::toString() const {
    QString s = QLatin1String(list);
    if (!key.isEmpty()) s += u'.' + key.toString();
    if (i >= 0) s += QStringLiteral("[%1]").arg(i);
    if (j >= 0) s += QStringLiteral("[%1]").arg(j);
    return s;
}

void fail(const Where& where, const char* what) {
    throw DataError(QStringLiteral("%1: %2").arg(where.toString(), QLatin1String(what)));
}

namespace {

// A whole number as the JSON reader stored it: an integer, or a double without fraction.
bool whole(double d, qint64& out) {
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return false;
    out = qint64(d);
    return true;
}

bool whole(const QCborValue& v, qint64& out) {
    if (v.isInteger()) {
        out = v.toInteger();
        return true;
    }
    return v.isDouble() && whole(v.toDouble(), out);
}

}  // namespace

QJsonArray array(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isArray()) fail(Where{key}, v.isUndefined() ? "missing" : "not an array");
    return v.toArray();
}

QJsonObject object(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isObject()) fail(Where{key}, v.isUndefined() ? "missing" : "not an object");
    return v.toObject();
}

int integer(const QJsonValue& value, int low, int high, const Where& where) {
    qint64 i = 0;
    if (!value.isDouble() || !whole(value.toDouble(), i)) fail(where, "not a whole number");
    if (i < low || i > high) fail(where, "out of range");
    return int(i);
}

int integer(const QJsonValue& value, const Where& where) {
    return integer(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), where);
}

QString text(const QJsonValue& value, const Where& where) {
    if (!value.isString()) fail(where, "not a text");
    return value.toString();
}

double number(const QJsonValue& value, const Where& where) {
    if (!value.isDouble()) fail(where, "not a number");
    return value.toDouble();
}

QJsonArray array(const QJsonValue& value, const Where& where) {
    if (!value.isArray()) fail(where, "not an array");
    return value.toArray();
}

QJsonValue at(const QJsonArray& array, qsizetype index, const Where& where) {
    if (index >= array.size()) fail(where, "too short");
    return array.at(index);
}

std::vector<int> integers(const QJsonValue& value, int low, int high, const Where& where) {
    if (!value.isArray()) fail(where, "not an array");
    // The JSON array shares its storage with this CBOR view; reading elements through it
    // skips the per-element JSON value wrappers.
    const QCborArray cbor = QCborArray::fromJsonArray(value.toArray());
    std::vector<int> out;
    out.reserve(size_t(cbor.size()));
    for (qsizetype k = 0, n = cbor.size(); k < n; ++k) {
        qint64 i = 0;
        if (!whole(cbor.at(k), i)) fail(where, "not a whole number");
        if (i < low || i > high) fail(where, "out of range");
        out.push_back(int(i));
    }
    return out;
}

QDate date(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isString()) fail(Where{key}, v.isUndefined() ? "missing" : "not a text");
    const QString s = v.toString();
    bool digits = s.size() == 8;
    for (QChar c : s) digits = digits && c >= u'0' && c <= u'9';
    if (!digits) fail(Where{key}, "not eight digits");
    const QDate d(s.left(4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt());
    if (!d.isValid()) fail(Where{key}, "not a date");
    return d;
}

QByteArray bitmap(const QJsonValue& value, qsizetype minBytes, const Where& where) {
    const QString s = text(value, where);
    const auto decoded = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || s.size() % 4 != 0) fail(where, "bad base64");
    if (decoded.decoded.size() < minBytes) fail(where, "bitmap shorter than the days need");
    return decoded.decoded;
}

}  // namespace DataRead
