/*
 * Holds a ride's values as a list of pairs searched front to back, and logs bridge calls without
 * ever suspending. Each logged payload carries its key list beside the map, because QVariantMap
 * sorts by key and loses the sending order.
 */
#include "services/lock_screen.h"

void RidePayload::insert(const QString& key, const QVariant& value) {
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({key, value});
}

QVariant RidePayload::value(const QString& key) const {
    for (const auto& entry : m_entries)
        if (entry.first == key) return entry.second;
    // A missing key and a key stored with an invalid QVariant look alike here; contains() tells
    // them apart.
    return {};
}

bool RidePayload::contains(const QString& key) const {
    for (const auto& entry : m_entries)
        if (entry.first == key) return true;
    return false;
}

QStringList RidePayload::keys() const {
    QStringList out;
    out.reserve(m_entries.size());
    for (const auto& entry : m_entries) out.append(entry.first);
    return out;
}

QVariantMap RidePayload::toMap() const {
    QVariantMap out;
    for (const auto& entry : m_entries) out.insert(entry.first, entry.second);
    return out;
}

bool RidePayload::sameApartFrom(const RidePayload& other, const QStringList& ignored) const {
    const auto kept = [&ignored](const RidePayload& p) {
        QList<std::pair<QString, QVariant>> out;
        for (const auto& entry : p.m_entries)
            if (!ignored.contains(entry.first)) out.append(entry);
        return out;
    };
    // Lists are compared, so the same pairs in another order count as different.
    return kept(*this) == kept(other);
}

QCoro::Task<> LiveActivityBridge::show(RidePayload payload) {
    m_calls.append({QStringLiteral("show"), payload.toMap(), payload.keys()});
    co_return;
}

QCoro::Task<> LiveActivityBridge::end(std::optional<RidePayload> payload) {
    // No payload logs an invalid QVariant, whereas an empty payload logs an empty map.
    if (payload) m_calls.append({QStringLiteral("end"), payload->toMap(), payload->keys()});
    else m_calls.append({QStringLiteral("end"), QVariant(), {}});
    co_return;
}
