#pragma once
// Strict readers shared by the data file parsers: every violation throws DataError naming
// the place, never undefined behaviour further on.

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "data/data_error.h"

namespace DataRead {

// A required member of the given JSON type.
QJsonArray array(const QJsonObject& json, const char* key);
QJsonObject object(const QJsonObject& json, const char* key);
// A whole number within int range.
int integer(const QJsonValue& value, const QString& where);
// A whole number within [low, high].
int integer(const QJsonValue& value, int low, int high, const QString& where);
QString text(const QJsonValue& value, const QString& where);
double number(const QJsonValue& value, const QString& where);
QJsonArray array(const QJsonValue& value, const QString& where);
// Element `index` of an array, which must exist.
QJsonValue at(const QJsonArray& array, qsizetype index, const QString& where);
// "validFrom": eight digits yyyymmdd forming a real date.
QDate date(const QJsonObject& json, const char* key);
// Standard base64 of a bitmap that holds at least `minBytes` bytes.
QByteArray bitmap(const QJsonValue& value, qsizetype minBytes, const QString& where);

}  // namespace DataRead
