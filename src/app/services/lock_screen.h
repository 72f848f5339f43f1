#pragma once
// The lock-screen display of a followed ride. The desktop build has none: "show" and "end"
// complete at once and are only logged.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <utility>

#include <QCoroTask>

#include "app_export.h"
#include "services/platform_call.h"

// What the lock screen shows of a ride: named values in the fixed order they are sent in.
class KOLVANE_APP_EXPORT RidePayload {
public:
    // Appends a value; a key already present is replaced in place.
    void insert(const QString& key, const QVariant& value);
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    QStringList keys() const;
    QVariantMap toMap() const;
    qsizetype size() const { return m_entries.size(); }
    // Equal in everything but the `ignored` keys.
    bool sameApartFrom(const RidePayload& other, const QStringList& ignored) const;

    friend bool operator==(const RidePayload& a, const RidePayload& b) { return a.m_entries == b.m_entries; }

private:
    QList<std::pair<QString, QVariant>> m_entries;
};

class KOLVANE_APP_EXPORT LiveActivityBridge {
public:
    // Platform method "show" with the ride's payload.
    QCoro::Task<> show(RidePayload payload);
    // Platform method "end" with the final payload, or none.
    QCoro::Task<> end(std::optional<RidePayload> payload = std::nullopt);

    const PlatformCallLog& calls() const { return m_calls; }

private:
    PlatformCallLog m_calls;
};
