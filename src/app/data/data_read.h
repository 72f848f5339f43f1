#pragma once
// Strict readers shared by the data file parsers: every violation throws DataError naming
// the place, never undefined behaviour further on. The place text is only built on failure.

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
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

// A required member of the given JSON type.
QJsonArray array(const QJsonObject& json, const char* key);
QJsonObject object(const QJsonObject& json, const char* key);
// A whole number within [low, high].
int integer(const QJsonValue& value, int low, int high, const Where& where);
int integer(const QJsonValue& value, const Where& where);
QString text(const QJsonValue& value, const Where& where);
double number(const QJsonValue& value, const Where& where);
QJsonArray array(const QJsonValue& value, const Where& where);
// Element `index` of an array, which must exist.
QJsonValue at(const QJsonArray& array, qsizetype index, const Where& where);
// A whole array of whole numbers within [low, high]; the bulk of the files.
std::vector<int> integers(const QJsonValue& value, int low, int high, const Where& where);
// "validFrom": eight digits yyyymmdd forming a real date.
QDate date(const QJsonObject& json, const char* key);
// Standard base64 of a bitmap that holds at least `minBytes` bytes.
QByteArray bitmap(const QJsonValue& value, qsizetype minBytes, const Where& where);

}  // namespace DataRead
