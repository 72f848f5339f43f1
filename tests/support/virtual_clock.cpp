/*
 * Keeps a list of the timers made from one clock and fires them by hand as time is moved. Arming a
 * timer stamps it with a due time and the clock's next sequence number, and advance() looks for
 * the earliest stamp until none is due by its target. Timers enter and leave the list themselves,
 * and a dying clock detaches those still in it, so either side may go first.
 */
#include "virtual_clock.h"

#include <QCoreApplication>

class VirtualTimer final : public Timer {
public:
    VirtualTimer(VirtualClock* clock, QObject* parent) : Timer(parent), m_clock(clock) {
        m_clock->m_timers.append(this);
    }
    ~VirtualTimer() override {
        if (m_clock) m_clock->m_timers.removeOne(this);
    }
    void start(qint64 intervalMs) override {
        m_interval = qMax<qint64>(0, intervalMs);
        m_due = m_clock->m_now + m_interval;
        m_seq = ++m_clock->m_seq;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    void detach() { m_clock = nullptr; m_active = false; }

    VirtualClock* m_clock;
    qint64 m_due = 0;
    quint64 m_seq = 0;
    bool m_active = false;
};

VirtualClock::VirtualClock(const QDateTime& start) : m_now(start.toMSecsSinceEpoch()) {}

VirtualClock::~VirtualClock() {
    for (VirtualTimer* timer : std::as_const(m_timers)) timer->detach();
}

Timer* VirtualClock::createTimer(QObject* parent) {
    return new VirtualTimer(this, parent);
}

int VirtualClock::activeTimers() const {
    int n = 0;
    for (const VirtualTimer* timer : m_timers) n += timer->m_active ? 1 : 0;
    return n;
}

void VirtualClock::advance(qint64 ms, bool processEvents) {
    const qint64 target = m_now + qMax<qint64>(0, ms);
    for (;;) {
        // The search starts afresh after every timeout, since a handler may arm, stop or delete
        // timers.
        VirtualTimer* next = nullptr;
        for (VirtualTimer* timer : std::as_const(m_timers)) {
            if (!timer->m_active || timer->m_due > target) continue;
            if (!next || timer->m_due < next->m_due ||
                (timer->m_due == next->m_due && timer->m_seq < next->m_seq)) {
                next = timer;
            }
        }
        if (!next) break;
        m_now = qMax(m_now, next->m_due);
        // The timer's state is settled before the signal, so a handler that arms it again is not
        // overwritten, and `next` is not touched afterwards.
        if (next->isSingleShot()) {
            next->m_active = false;
        } else {
            // A periodic timer of 0 ms would never let time move on.
            next->m_due += qMax<qint64>(1, next->interval());
            next->m_seq = ++m_seq;
        }
        emit next->timeout();
        if (processEvents) QCoreApplication::processEvents();
    }
    m_now = target;
    if (processEvents) QCoreApplication::processEvents();
}
