#pragma once
// The active leave reminder: the banner on the route and nearby tabs, and the way to the
// ride it is about (also for the launch link of a reminder's notification).

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "app_export.h"
#include "services/leave_reminder_store.h"

class Clock;
class ShellController;

// The reminder's ride with everything the reminder knows of it; without a line, a boarding
// station and a planned departure (a walk, or missing data) the route tab instead.
KOLVANE_APP_EXPORT void openReminder(const LeaveReminder& reminder, ShellController* shell);

class KOLVANE_APP_EXPORT LeaveReminderBannerModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(bool pulse READ pulse NOTIFY changed)
    Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY changed)
public:
    explicit LeaveReminderBannerModel(QObject* parent = nullptr);

    // Once (QML: the application scope's, at completion). `clock` is asked for only while
    // a reminder is shown, so an idle banner starts no clock.
    void start(LeaveReminderStore* store, std::function<Clock*()> clock, ShellController* shell);
    void classBegin() override {}
    void componentComplete() override;

    bool shown() const { return m_reminder.has_value(); }
    QString title() const;
    QString subtitle() const;
    QString icon() const;
    bool pulse() const;
    static QString closeLabel();

    Q_INVOKABLE void open();
    // Cancels without waiting, then says so.
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    void update();
    QDateTime now() const;

    QPointer<LeaveReminderStore> m_store;
    std::function<Clock*()> m_clockSource;
    QPointer<Clock> m_clock;
    QPointer<ShellController> m_shell;
    std::optional<LeaveReminder> m_reminder;
    bool m_started = false;
};
