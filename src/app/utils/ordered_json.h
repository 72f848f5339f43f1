#pragma once
// JSON written with a fixed key order (QJsonObject sorts its keys). Compact output, the same
// escaping and number forms as QJsonDocument.

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QStringView>

#include "app_export.h"

class KOLVANE_APP_EXPORT OrderedJsonObject {
public:
    // Appends a member; keys are not checked for duplicates.
    OrderedJsonObject& insert(QStringView key, const QJsonValue& value);
    // Appends a member whose value is already serialised JSON (a nested ordered object or array).
    OrderedJsonObject& insertRaw(QStringView key, const QByteArray& json);
    QByteArray toJson() const { return '{' + m_body + '}'; }

private:
    QByteArray m_body;
};

// One JSON value in compact form ("1.5", "\"text\"", "null", ...).
KOLVANE_APP_EXPORT QByteArray jsonValueText(const QJsonValue& value);
// A JSON array of already serialised items.
KOLVANE_APP_EXPORT QByteArray orderedJsonArray(const QList<QByteArray>& items);
