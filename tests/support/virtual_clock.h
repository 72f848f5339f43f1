#pragma once
// A clock for tests: time stands still until advance() moves it, and then every timer
// due on the way fires in order of its due time (ties in arming order).

#include <QDateTime>
#include <QList>

#include "utils/time_source.h"

class VirtualTimer;

class VirtualClock final : public TimeSource {
public:
    explicit VirtualClock(const QDateTime& start = QDateTime(QDate(2026, 12, 15), QTime(8, 0)));
    ~VirtualClock() override;

    qint64 nowMs() const override { return m_now; }
    Timer* createTimer(QObject* parent) override;

    void setNow(const QDateTime& now) { m_now = now.toMSecsSinceEpoch(); }
    // Moves time forward by `ms`, firing due timers on the way. With `processEvents`, the
    // event loop runs after each timer, so coroutines resumed by it (QCoro resumes through
    // queued connections) arm their next timers before time moves on.
    void advance(qint64 ms, bool processEvents = true);
    // Number of armed timers (for tests that check nothing is left running).
    int activeTimers() const;

    // Installs this clock as the process-wide source for its lifetime.
    void install() { TimeSource::setInstance(this); }

private:
    friend class VirtualTimer;
    qint64 m_now;
    quint64 m_seq = 0;
    QList<VirtualTimer*> m_timers;
};

// Installs a virtual clock for one test scope.
class ScopedVirtualClock {
public:
    explicit ScopedVirtualClock(const QDateTime& start = QDateTime(QDate(2026, 12, 15), QTime(8, 0)))
        : clock(start) {
        clock.install();
    }
    ~ScopedVirtualClock() { TimeSource::setInstance(nullptr); }
    VirtualClock clock;
};
