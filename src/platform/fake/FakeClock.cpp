// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakeClock.h"

#include <algorithm>
#include <coroutine>

// Keeps time by hand: sleep() and callLater() both add an entry to the pending list, and advance()
// takes entries out by due time, then by order of scheduling. A sleeping task resumes inside
// advance(), on its caller's stack.
FakeClock::FakeClock(QDateTime start, QObject* parent) : m_now(std::move(start)) {
    setParent(parent);
}

namespace {
// Suspends the sleeping task as one of the clock's scheduled calls, so sleeps and
// callLater() run in one time order.
struct SleepAwaiter {
    FakeClock* clock;
    std::chrono::milliseconds duration;
    // Even a sleep of zero suspends, until the next advance().
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        clock->callLater(duration, nullptr, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};
} // namespace

QCoro::Task<> FakeClock::sleep(std::chrono::milliseconds duration) {
    co_await SleepAwaiter{this, duration};
}

void FakeClock::callLater(std::chrono::milliseconds duration, QObject* context,
                          std::function<void()> fn) {
    m_pending.push_back({m_now.addMSecs(duration.count()), m_nextOrder++, context,
                         context != nullptr, std::move(fn)});
}

void FakeClock::advance(std::chrono::milliseconds duration) {
    const QDateTime target = m_now.addMSecs(duration.count());
    for (;;) {
        auto next = std::min_element(m_pending.begin(), m_pending.end(), [](auto& a, auto& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_pending.end() || next->due > target)
            break;
        // Moved out and erased before it runs, because the call may schedule others and invalidate
        // `next`. With advance(10), a call due at 3 that schedules one 4 later sees that one run
        // at 7, in this same loop.
        Pending call = std::move(*next);
        m_pending.erase(next);
        m_now = std::max(m_now, call.due);
        // A null pointer alone could also mean that no context was given; only a context that has
        // since been destroyed drops the call.
        if (!call.hasContext || call.context)
            call.fn();
    }
    m_now = target;
}
