/*
 * Holds one current time for its listeners and moves it on only in tick(), which reads the time
 * source and emits ticked. A repeating timer, a single-shot wake and a zero-delay timer all lead
 * there. wakeAt() picks between the last two, and dispose() stops all three for good.
 */
#include "services/clock.h"

#include "utils/time_source.h"

Clock::Clock(QObject* parent) : QObject(parent), m_now(timeSource().now()) {
    m_timer = timeSource().createTimer(this);
    m_timer->setSingleShot(false);
    connect(m_timer, &Timer::timeout, this, &Clock::tick);
    m_timer->start(kTickMs);

    m_wakeTimer = timeSource().createTimer(this);
    m_wakeTimer->setSingleShot(true);
    connect(m_wakeTimer, &Timer::timeout, this, [this] {
        // Cleared before the tick, so a listener that calls wakeAt() from ticked meets no spent
        // target.
        m_wakeTarget.reset();
        tick();
    });

    m_zeroTimer = timeSource().createTimer(this);
    m_zeroTimer->setSingleShot(true);
    connect(m_zeroTimer, &Timer::timeout, this, &Clock::tick);
}

Clock::~Clock() {
    dispose();
}

void Clock::tick() {
    if (m_disposed) return;
    m_now = timeSource().now();
    emit ticked();
}

void Clock::wakeAt(const QDateTime& moment) {
    wakeAt(moment.isValid() ? std::optional(moment) : std::nullopt);
}

void Clock::wakeAt(const std::optional<QDateTime>& moment) {
    if (m_disposed || !moment || !moment->isValid()) return;
    const qint64 m = moment->toMSecsSinceEpoch();
    // Measured against the last tick, not the real time: listeners have already been shown this
    // moment.
    if (m <= m_now.toMSecsSinceEpoch()) return;
    const qint64 n = timeSource().nowMs();
    if (m > n) {
        // The earlier pending wake stays; it ticks first and the asker re-asks then.
        if (m_wakeTarget && *m_wakeTarget > n && m >= *m_wakeTarget) return;
        // With n = 1000 and a wake pending at 5000, asking for 3000 restarts the timer with 2000
        // ms; asking for 7000 has already returned.
        m_wakeTimer->stop();
        m_wakeTarget = m;
        m_wakeTimer->start(m - n);
        return;
    }
    // Passed since the last tick: one immediate tick absorbs any number of such asks.
    if (!m_zeroTimer->isActive()) m_zeroTimer->start(0);
}

void Clock::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_timer->stop();
    m_wakeTimer->stop();
    m_zeroTimer->stop();
    m_wakeTarget.reset();
    disconnect(this, &Clock::ticked, nullptr, nullptr);
}

QDateTime notBefore(const QDateTime& at, const QList<std::optional<QDateTime>>& others) {
    QDateTime latest = at;
    for (const auto& value : others) {
        // An invalid `at` gives way to the first valid value; with no valid value at all the
        // result stays invalid.
        if (value && value->isValid() && (!latest.isValid() || *value > latest)) latest = *value;
    }
    return latest;
}

QDateTime notBefore(const QDateTime& at, std::initializer_list<std::optional<QDateTime>> others) {
    return notBefore(at, QList<std::optional<QDateTime>>(others));
}
