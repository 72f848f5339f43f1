#include "services/lock_screen.h"

QCoro::Task<> LiveActivityBridge::show(QVariantMap payload) {
    m_calls.append({QStringLiteral("show"), payload});
    co_return;
}

QCoro::Task<> LiveActivityBridge::end(std::optional<QVariantMap> payload) {
    m_calls.append({QStringLiteral("end"), payload ? QVariant(*payload) : QVariant()});
    co_return;
}
