#pragma once
// Local reminder notifications of the platform. The desktop build shows none: "schedule" and
// "cancel" complete at once and are only logged, and no tap ever arrives.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include "app_export.h"
#include "services/platform_call.h"

class KOLVANE_APP_EXPORT LocalNotifications : public QObject {
    Q_OBJECT
public:
    // The launch link a tapped reminder opens.
    static inline const QString kLeaveLink = QStringLiteral("kolvane://leave?homeWidget");

    using QObject::QObject;

    // Platform method "schedule" with "id", "at" (epoch ms), "title", "body" and "url".
    QCoro::Task<> schedule(QDateTime at, QString body, QString id, QString title);
    // Platform method "cancel" with "id".
    QCoro::Task<> cancel(QString id);

    // Every platform call made so far, oldest first.
    const PlatformCallLog& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

signals:
    // A tapped notification's link (never on the desktop build).
    void tapped(const QString& link);

private:
    void _invoke(const QString& method, const QVariantMap& arguments);

    PlatformCallLog m_calls;
};
