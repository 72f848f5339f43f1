#pragma once
// The shared time of all countdowns: ticks every 15 s, and once more at a moment a
// countdown asks for, so displays change when they should and not up to 15 s later.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <initializer_list>
#include <optional>

#include "app_export.h"

class Timer;

class KOLVANE_APP_EXPORT Clock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Clock comes from the application scope")
    Q_PROPERTY(QDateTime now READ now NOTIFY ticked)
public:
    static constexpr qint64 kTickMs = 15000;

    explicit Clock(QObject* parent = nullptr);
    ~Clock() override;

    // The time of the last tick.
    QDateTime now() const { return m_now; }

    // Asks for one extra tick at `moment`. Only the earliest pending wake is kept; a
    // moment not after `now` is ignored; one that passed since the last tick gives a
    // single tick from the event loop (never from inside this call).
    void wakeAt(const std::optional<QDateTime>& moment);
    // For QML: an invalid date counts as absent.
    Q_INVOKABLE void wakeAt(const QDateTime& moment);

    // Stops every timer and drops the listeners; the clock never ticks again.
    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void ticked();

private:
    void tick();

    QDateTime m_now;
    Timer* m_timer = nullptr;
    Timer* m_wakeTimer = nullptr;
    Timer* m_zeroTimer = nullptr;
    std::optional<qint64> m_wakeTarget;  // ms since the epoch
    bool m_disposed = false;
};

// The latest of `at` and the present values of `others`. A value wins only when strictly
// later, so of equal times the earlier-listed one (`at` first) is returned. Invalid
// date-times count as absent.
KOLVANE_APP_EXPORT QDateTime notBefore(const QDateTime& at, const QList<std::optional<QDateTime>>& others);
KOLVANE_APP_EXPORT QDateTime notBefore(const QDateTime& at, std::initializer_list<std::optional<QDateTime>> others);
