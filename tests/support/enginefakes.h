#pragma once

// Stand-ins for the machine under the model's engine: sleep and wake, the network path and
// the pause between loop ticks. Header-only.

#include "platform/networkpath.h"
#include "platform/sleepevents.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <utility>

/** Sleep and wake raised by the test. */
class FakeSleepEvents final : public SleepEvents
{
public:
    void start() override { ++starts; }
    void sleep() { Q_EMIT sleeping(); }
    void wake() { Q_EMIT woke(); }

    int starts = 0;
};

/** A network path the test reports; start() delivers nothing by itself. */
class FakeNetworkPath final : public NetworkPath
{
public:
    void start() override { ++starts; }
    void deliver(bool satisfied) { Q_EMIT pathUpdated(satisfied); }

    int starts = 0;
};

/**
 * The loop's pause, ended by the test: the loop waits in it until release(), so each
 * release runs exactly one more tick without any real waiting.
 */
class ManualPause
{
public:
    ManualPause() = default;
    /** Lets a loop whose model is gone run out. */
    ~ManualPause() { release(); }
    ManualPause(const ManualPause &) = delete;
    ManualPause &operator=(const ManualPause &) = delete;

    /** For the model's platform. */
    QCoro::Task<> wait()
    {
        ++m_pauses;
        co_await Awaiter{this};
    }

    /** Whether the loop is waiting in a pause now. */
    bool isWaiting() const { return bool(m_waiting); }
    /** How many pauses the loop has begun. */
    int pauses() const { return m_pauses; }
    /** Ends the pause; the loop runs its next tick before this returns (unless it suspends). */
    void release()
    {
        if (auto waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

private:
    struct Awaiter
    {
        ManualPause *pause;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { pause->m_waiting = handle; }
        void await_resume() const noexcept { }
    };

    std::coroutine_handle<> m_waiting;
    int m_pauses = 0;
};
