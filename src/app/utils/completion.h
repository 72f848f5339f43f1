#pragma once
// A one-shot result that coroutines wait for: the one way the module waits for something that
// is not a Qt signal or a network reply (QCoro serves those).
//
// Its owner completes it once, with a value or an error, and names how the waiters resume:
// `Resume::now` resumes them inside the call, `Resume::nextTurn` from the event loop, so that
// they never run inside the owner's own code (a signal of a platform object, a loop over a
// batch), `Resume::byOwner` when the owner calls resume() on a turn of its own, so that it
// lets go of itself only after them. Whoever completes it updates its own state first: the
// waiters see that state.
// A completion that goes while callers wait ends them at once with an error
// (CompletionAbandoned unless its owner named another), so no wait outlives its owner.
//
// Awaiting gives the value (or rethrows the error). The awaiter holds a plain pointer, never
// a temporary with a destructor (g++ 12 may destroy one twice inside a co_await); the
// completion keeps its state alive while it resumes, so a waiter may end the owner from
// inside its resumption: the remaining waiters are then resumed by the destructor.

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

enum class Resume {
    now,       // inside complete() / fail()
    nextTurn,  // from the event loop; at once when no application object exists
    byOwner,   // in resume(), or as the completion goes
};

// The error a waiter gets when its completion went before it completed.
class CompletionAbandoned : public std::exception {
public:
    const char* what() const noexcept override { return "the completion went before it completed"; }
};

template <typename T = void>
class Completion {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
        bool done() const { return value.has_value() || error != nullptr; }
    };

public:
    // `abandoned` makes the error of a completion that goes unfinished; none: CompletionAbandoned.
    explicit Completion(std::function<std::exception_ptr()> abandoned = {})
        : m_state(std::make_shared<State>()), m_abandoned(std::move(abandoned)) {}
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;

    ~Completion() {
        if (!m_state->done()) {
            m_state->error = m_abandoned ? m_abandoned() : std::make_exception_ptr(CompletionAbandoned());
        }
        // Whatever waits, also behind a resume still queued, ends now: no event loop may run
        // again.
        resumeAll(m_state);
    }

    bool done() const { return m_state->done(); }
    bool failed() const { return m_state->error != nullptr; }
    int waiting() const { return int(m_state->waiters.size()); }

    // The first completion counts; later ones are ignored. Returns whether this one counted.
    template <typename U = T>
        requires(!std::is_void_v<U>)
    bool complete(U value, Resume how) {
        if (m_state->done()) return false;
        m_state->value.emplace(std::move(value));
        finish(how);
        return true;
    }
    template <typename U = T>
        requires std::is_void_v<U>
    bool complete(Resume how) {
        if (m_state->done()) return false;
        m_state->value.emplace();
        finish(how);
        return true;
    }
    bool fail(std::exception_ptr error, Resume how) {
        if (m_state->done() || !error) return false;
        m_state->error = std::move(error);
        finish(how);
        return true;
    }

    // Resumes the waiters of a done completion now: those a `byOwner` completion holds.
    void resume() {
        if (done()) resumeAll(m_state);
    }

    // What it completed with; only once done.
    const Stored& value() const { return *m_state->value; }
    std::exception_ptr error() const { return m_state->error; }

    struct Awaiter {
        State* state;
        bool await_ready() const noexcept { return state->done(); }
        void await_suspend(std::coroutine_handle<> handle) const { state->waiters.push_back(handle); }
        T await_resume() const {
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>) return *state->value;
        }
    };
    Awaiter operator co_await() const noexcept { return Awaiter{m_state.get()}; }

private:
    void finish(Resume how) {
        if (how == Resume::byOwner) return;
        if (how == Resume::now || !QCoreApplication::instance()) {
            resumeAll(m_state);
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak = std::weak_ptr<State>(m_state)] {
                if (const std::shared_ptr<State> state = weak.lock()) resumeAll(state);
            },
            Qt::QueuedConnection);
    }

    // One at a time, from a copy of the state's owner: a waiter may end the completion (and
    // with it the state's other owner) while it runs.
    static void resumeAll(const std::shared_ptr<State>& keep) {
        const std::shared_ptr<State> state = keep;
        while (!state->waiters.empty()) {
            const std::coroutine_handle<> next = state->waiters.front();
            state->waiters.erase(state->waiters.begin());
            next.resume();
        }
    }

    std::shared_ptr<State> m_state;
    std::function<std::exception_ptr()> m_abandoned;
};
