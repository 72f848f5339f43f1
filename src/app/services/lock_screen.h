#pragma once
// The lock-screen display of a followed ride. The desktop build has none: "show" and "end"
// complete at once and are only logged.

#include <QVariantMap>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "services/platform_call.h"

class KOLVANE_APP_EXPORT LiveActivityBridge {
public:
    // Platform method "show" with the ride's payload.
    QCoro::Task<> show(QVariantMap payload);
    // Platform method "end" with the final payload, or none.
    QCoro::Task<> end(std::optional<QVariantMap> payload = std::nullopt);

    const PlatformCallLog& calls() const { return m_calls; }

private:
    PlatformCallLog m_calls;
};
