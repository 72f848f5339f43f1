/*
 * Turns each reminder request into a named call with an argument map and appends it to one log, in
 * call order.
 */
#include "services/local_notifications.h"

QCoro::Task<> LocalNotifications::schedule(QDateTime at, QString body, QString id, QString title) {
    // The time zone of `at` drops out here: 01:01 at UTC+1 on 1 January 1970 becomes 60000.
    _invoke(QStringLiteral("schedule"), {{QStringLiteral("id"), id},
                                         {QStringLiteral("at"), at.toMSecsSinceEpoch()},
                                         {QStringLiteral("title"), title},
                                         {QStringLiteral("body"), body},
                                         {QStringLiteral("url"), kLeaveLink}});
    co_return;
}

QCoro::Task<> LocalNotifications::cancel(QString id) {
    // Logged even for an id never scheduled; an earlier "schedule" entry stays in the log.
    _invoke(QStringLiteral("cancel"), {{QStringLiteral("id"), id}});
    co_return;
}

// No platform on this build: the call is only recorded.
void LocalNotifications::_invoke(const QString& method, const QVariantMap& arguments) {
    m_calls.append({method, arguments, {}});
}
