#pragma once
// Running a QCoro task to its outcome in a test, failures included (QCoro::waitFor does
// not return when the task throws).

#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "api/api_exception.h"

template <typename T>
struct TaskOutcome {
    bool done = false;
    std::optional<T> value;
    bool rateLimited = false;
    QString error;  // the failure's message (an ApiException's, or a reader's)
    QEventLoop* waiter = nullptr;
    bool ok() const { return done && value.has_value(); }
};

template <>
struct TaskOutcome<void> {
    bool done = false;
    bool succeeded = false;
    bool rateLimited = false;
    QString error;
    QEventLoop* waiter = nullptr;
    bool ok() const { return done && succeeded; }
};

namespace TaskTest {

template <typename T>
QCoro::Task<> captureInto(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->succeeded = true;
        } else {
            out->value = co_await std::move(task);
        }
    } catch (const RateLimitException& e) {
        out->rateLimited = true;
        out->error = e.message();
    } catch (const ReadError& e) {
        out->error = e.message();
    }
    out->done = true;
    if (out->waiter) out->waiter->quit();
}

// Starts the task now; the outcome fills in when it ends.
template <typename T>
std::shared_ptr<TaskOutcome<T>> start(QCoro::Task<T>&& task) {
    auto out = std::make_shared<TaskOutcome<T>>();
    (void)captureInto<T>(std::move(task), out);
    return out;
}

// Runs the event loop (real time: network replies) until the task is done or `ms` pass.
template <typename T>
bool settle(const std::shared_ptr<TaskOutcome<T>>& out, int ms = 5000) {
    if (out->done) return true;
    QEventLoop loop;
    out->waiter = &loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    out->waiter = nullptr;
    return out->done;
}

template <typename T>
TaskOutcome<T> run(QCoro::Task<T>&& task, int ms = 5000) {
    auto out = start(std::move(task));
    settle(out, ms);
    TaskOutcome<T> copy = *out;
    copy.waiter = nullptr;
    return copy;
}

}  // namespace TaskTest
