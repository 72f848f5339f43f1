/*
 * Shows the active leave reminder as a banner and opens the ride it belongs to. start() connects
 * the model to the reminder store, either called directly or through componentComplete() with the
 * application's services. From then on store changes and clock ticks both lead to update(), which
 * copies the current reminder and emits changed(). The texts, icon and pulse are worked out from
 * that copy and now() whenever they are read.
 */
#include "screens/route/leave_reminder_ui.h"

#include "app_scope.h"
#include "l10n/l10n.h"
#include "services/clock.h"
#include "services/shell_controller.h"
#include "utils/format.h"
#include "utils/time_source.h"
#include "widgets/navigator.h"
#include "widgets/snack_host.h"

void openReminder(const LeaveReminder& reminder, ShellController* shell) {
    // All three are needed to identify the ride; the direction may be missing and is then passed
    // as an empty string.
    if (reminder.line && reminder.diva && reminder.planned.isValid()) {
        Navigator::instance()->openJourney(*reminder.diva, *reminder.line, reminder.planned,
                                           reminder.towards.value_or(QString()), reminder.time, reminder.dest,
                                           reminder.then);
        return;
    }
    if (shell) shell->go(ShellController::Route);
}

LeaveReminderBannerModel::LeaveReminderBannerModel(QObject* parent) : QObject(parent) {
    connect(Language::instance(), &Language::changed, this, &LeaveReminderBannerModel::changed);
}

void LeaveReminderBannerModel::start(LeaveReminderStore* store, std::function<Clock*()> clock, ShellController* shell) {
    // The first call wins, so services given before completion are not replaced by those of the
    // application scope.
    if (m_started) return;
    m_started = true;
    m_store = store;
    m_clockSource = std::move(clock);
    m_shell = shell;
    if (store) connect(store, &LeaveReminderStore::changed, this, &LeaveReminderBannerModel::update);
    update();
}

void LeaveReminderBannerModel::componentComplete() {
    if (m_started) return;
    QPointer<AppScope> scope = AppScope::current();
    // m_started is still false here, so start() can be called later.
    if (!scope) return;
    start(scope->reminders(), [scope]() -> Clock* { return scope ? scope->clock() : nullptr; }, scope->shell());
}

// The fallback covers the time before a clock was fetched and after it was destroyed.
QDateTime LeaveReminderBannerModel::now() const { return m_clock ? m_clock->now() : timeSource().now(); }

void LeaveReminderBannerModel::update() {
    m_reminder = m_store ? m_store->current() : std::nullopt;
    // Testing m_clock keeps the tick connected once, although update() runs on each tick. The
    // clock is kept when the reminder ends; if the source gave null, the next update() asks again.
    if (m_reminder && !m_clock && m_clockSource) {
        m_clock = m_clockSource();
        if (m_clock) connect(m_clock, &Clock::ticked, this, &LeaveReminderBannerModel::update);
    }
    // Emitted even when the reminder is the same, because the texts also depend on the time.
    emit changed();
}

QString LeaveReminderBannerModel::title() const {
    if (!m_reminder) return {};
    const QString to = m_reminder->to;
    // At the exact leave time this is already false and the title reads "Leave now"; subtitle()
    // and icon() switch at the same moment.
    if (m_reminder->leave > now())
        return pick(QStringLiteral("Leave by ") + hm(m_reminder->leave) + QStringLiteral(" → ") + to,
                    QStringLiteral("Spätestens ") + hm(m_reminder->leave) + QStringLiteral(" losgehen → ") + to);
    return pick(QStringLiteral("Leave now → "), QStringLiteral("Jetzt losgehen → ")) + to;
}

QString LeaveReminderBannerModel::subtitle() const {
    if (!m_reminder) return {};
    QStringList parts;
    const QDateTime at = now();
    if (m_reminder->leave > at)
        parts << QStringLiteral("in ") + duration(std::chrono::milliseconds(at.msecsTo(m_reminder->leave)));
    parts << m_reminder->firstRide();
    return parts.join(QStringLiteral(" · "));
}

QString LeaveReminderBannerModel::icon() const {
    if (!m_reminder) return {};
    return m_reminder->leave > now() ? QStringLiteral("alarm") : QStringLiteral("directions_walk");
}

bool LeaveReminderBannerModel::pulse() const {
    // Holds from 5 minutes before leaving and stays true once the time has passed, as the
    // difference is then negative.
    return m_reminder && minutesUntil(m_reminder->leave, now()) <= 5;
}

QString LeaveReminderBannerModel::closeLabel() {
    return pick(QStringLiteral("Remove reminder"), QStringLiteral("Erinnerung entfernen"));
}

void LeaveReminderBannerModel::open() {
    if (m_reminder) openReminder(*m_reminder, m_shell);
}

// Leaves m_reminder alone: the banner goes when the store reports its change and update() finds no
// reminder.
void LeaveReminderBannerModel::close() {
    if (!m_store) return;
    (void)m_store->cancel();
    showSnack(pick(QStringLiteral("Reminder removed"), QStringLiteral("Erinnerung entfernt")));
}
