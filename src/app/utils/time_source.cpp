/*
 * Puts QTimer and the system clock behind the replaceable time source, and builds one-off
 * callbacks and coroutine sleeps on createTimer(), so both follow whichever source is installed.
 */
#include "utils/time_source.h"

#include <QTimer>
#include <algorithm>
#include <limits>

#include <QCoroSignal>

namespace {

class RealTimer final : public Timer {
public:
    explicit RealTimer(QObject* parent) : Timer(parent) {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Timer::timeout);
    }
    void start(qint64 intervalMs) override {
        m_interval = intervalMs;
        // Read at each start: setSingleShot() on a running timer takes effect when it is next
        // started.
        m_timer.setSingleShot(m_singleShot);
        // QTimer takes an int here: negative intervals become 0 and very long ones are cut, while
        // interval() still reports the requested value.
        m_timer.start(static_cast<int>(std::clamp<qint64>(intervalMs, 0, std::numeric_limits<int>::max())));
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

RealTimeSource& realSource() {
    static RealTimeSource source;
    return source;
}

TimeSource* g_source = nullptr;

}  // namespace

qint64 RealTimeSource::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

Timer* RealTimeSource::createTimer(QObject* parent) {
    return new RealTimer(parent);
}

TimeSource& TimeSource::instance() {
    return g_source ? *g_source : realSource();
}

void TimeSource::setInstance(TimeSource* source) {
    g_source = source;
}

void TimeSource::singleShot(qint64 ms, QObject* context, std::function<void()> fn) {
    Timer* timer = createTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, timer, [timer, fn = std::move(fn)] {
        // Deletion waits for the event loop, so fn can finish before its timer goes.
        timer->deleteLater();
        fn();
    });
    timer->start(ms);
}

QCoro::Task<> TimeSource::sleep(qint64 ms) {
    // No parent: the coroutine frame owns the timer.
    auto timer = std::unique_ptr<Timer>(createTimer(nullptr));
    timer->setSingleShot(true);
    timer->start(ms);
    // A named awaiter: g++ 12 mis-builds temporaries inside a co_await expression.
    auto timeout = qCoro(timer.get(), &Timer::timeout);
    co_await timeout;
}
