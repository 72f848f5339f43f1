#pragma once
// Small edits of decoded fixtures, so that one good fixture yields each broken variant.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <optional>

namespace JsonEdit {

// Sets the value at a "/"-separated path of keys and array indices ("trips/0/2"); without a
// value the element is removed.
inline QJsonValue edit(const QJsonValue& node, QStringList path, const std::optional<QJsonValue>& value) {
    if (path.isEmpty()) return value.value_or(QJsonValue());
    const QString head = path.takeFirst();
    if (node.isObject()) {
        QJsonObject o = node.toObject();
        if (path.isEmpty() && !value)
            o.remove(head);
        else
            o[head] = edit(o.value(head), path, value);
        return o;
    }
    QJsonArray a = node.toArray();
    const qsizetype i = head.toInt();
    if (path.isEmpty() && !value) {
        if (i < a.size()) a.removeAt(i);
    } else if (i < a.size()) {
        a[i] = edit(a.at(i), path, value);
    } else {
        a.append(edit(QJsonValue(), path, value));
    }
    return a;
}

inline QJsonObject edited(const QJsonObject& json, const QString& path, const std::optional<QJsonValue>& value) {
    return edit(json, path.split(u'/'), value).toObject();
}

inline QJsonObject parse(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

}  // namespace JsonEdit
