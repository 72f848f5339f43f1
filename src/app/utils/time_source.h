#pragma once
// One time source for the whole module: every service reads the current time and arms
// its timers here, so tests can replace real time with a virtual clock.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include <QCoroTask>

class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Timer() override = default;

    // (Re)arms the timer; a running timer restarts from now.
    virtual void start(qint64 intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    qint64 interval() const { return m_interval; }

signals:
    void timeout();

protected:
    bool m_singleShot = true;
    qint64 m_interval = 0;
};

class TimeSource {
public:
    virtual ~TimeSource() = default;

    virtual qint64 nowMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // A timer owned by `parent` (single-shot unless told otherwise).
    virtual Timer* createTimer(QObject* parent) = 0;

    // Calls `fn` once after `ms`, unless `context` is gone by then.
    void singleShot(qint64 ms, QObject* context, std::function<void()> fn);

    // Resumes after `ms` of this source's time. The awaiting coroutine must re-check
    // that its owner still exists afterwards.
    QCoro::Task<> sleep(qint64 ms);

    // The process-wide source; the real clock unless a test installed another.
    static TimeSource& instance();
    static void setInstance(TimeSource* source);  // nullptr restores the real clock
};

// Real time: the system clock and QTimer.
class RealTimeSource final : public TimeSource {
public:
    qint64 nowMs() const override;
    Timer* createTimer(QObject* parent) override;
};

// Shorthand used by the services.
inline TimeSource& timeSource() { return TimeSource::instance(); }
