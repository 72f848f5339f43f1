/*
 * Turns each failed check on the decoded JSON into a DataError that names the place and the fault.
 * The member readers tell a missing key from a value of the wrong type. Both end in fail(), which
 * does not return, so the code after a check relies on what it tested.
 */
#include "data/data_read.h"

#include <cmath>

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

// Picks the wording only: NaN (no number at all) and 2.5 give "not a whole number", 3e9 for an int
// gives "out of range".
void wrongNumber(double value, const Where& where) {
    if (!std::isfinite(value) || value != std::floor(value)) fail(where, "not a whole number");
    fail(where, "out of range");
}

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

QDate date(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isString()) fail(Where{key}, v.isUndefined() ? "missing" : "not a text");
    const QString s = v.toString();
    bool digits = s.size() == 8;
    // toInt() would also take signs and blanks, so the digits are checked first; "20240230" passes
    // here and fails isValid().
    for (QChar c : s) digits = digits && c >= u'0' && c <= u'9';
    if (!digits) fail(Where{key}, "not eight digits");
    const QDate d(s.left(4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt());
    if (!d.isValid()) fail(Where{key}, "not a date");
    return d;
}

QByteArray bitmap(const QString& base64, qsizetype minBytes, const Where& where) {
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The length test also rejects left-off padding: "QUI" fails, "QUI=" does not.
    if (!decoded || base64.size() % 4 != 0) fail(where, "bad base64");
    if (decoded.decoded.size() < minBytes) fail(where, "bitmap shorter than the days need");
    return decoded.decoded;
}

}  // namespace DataRead
