/*
 * Builds JSON text by appending members to one byte string, so they stay in call order; keys and
 * plain values share one serialiser, while raw JSON goes in unchecked.
 */
#include "utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

QByteArray jsonValueText(const QJsonValue& value) {
    // QJsonDocument writes only arrays and objects: wrap the value and cut the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

OrderedJsonObject& OrderedJsonObject::insertRaw(QStringView key, const QByteArray& json) {
    // An empty body means no member yet: the first gets no comma.
    if (!m_body.isEmpty()) m_body += ',';
    m_body += jsonValueText(key.toString());
    m_body += ':';
    m_body += json;
    return *this;
}

OrderedJsonObject& OrderedJsonObject::insert(QStringView key, const QJsonValue& value) {
    return insertRaw(key, jsonValueText(value));
}

QByteArray orderedJsonArray(const QList<QByteArray>& items) {
    return '[' + items.join(',') + ']';
}
