#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

/**
 * Running several coroutines at once on the event loop.
 *
 * QCoro tasks start eagerly, so "at once" means: create every task first, then collect.
 */
namespace Async {

namespace detail {

/** Counts outstanding tasks and resumes the collector when the last one is in. */
struct Join
{
    size_t remaining = 0;
    std::coroutine_handle<> waiter;

    void arrive()
    {
        if (--remaining == 0 && waiter)
            std::exchange(waiter, nullptr).resume();
    }
};

// Holds the join by plain pointer: GCC 12 may destroy a temporary awaiter of a co_await
// expression twice, which a shared_ptr member would turn into a double release.
struct JoinAwaiter
{
    Join *join;
    bool await_ready() const noexcept { return join->remaining == 0; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { join->waiter = handle; }
    void await_resume() const noexcept { }
};

template<typename T>
QCoro::Task<> forward(QCoro::Task<T> task, std::shared_ptr<Join> join, std::shared_ptr<std::function<void(T)>> onOutcome)
{
    T outcome = co_await std::move(task);
    (*onOutcome)(std::move(outcome));
    join->arrive();
}

} // namespace detail

/**
 * Awaits every task, handing each outcome to `onOutcome` as soon as its task finishes,
 * so outcomes arrive in completion order; resumes when the last one is in.
 *
 * `onOutcome` runs on the main thread between other work, never concurrently with itself.
 */
template<typename T>
QCoro::Task<> inCompletionOrder(std::vector<QCoro::Task<T>> tasks, std::function<void(T)> onOutcome)
{
    auto join = std::make_shared<detail::Join>();
    join->remaining = tasks.size();
    auto handler = std::make_shared<std::function<void(T)>>(std::move(onOutcome));
    std::vector<QCoro::Task<>> forwarders;
    forwarders.reserve(tasks.size());
    for (QCoro::Task<T> &task : tasks)
        forwarders.push_back(detail::forward<T>(std::move(task), join, handler));
    co_await detail::JoinAwaiter{join.get()};
}

/** Awaits every task and returns their outcomes in completion order. */
template<typename T>
QCoro::Task<std::vector<T>> collect(std::vector<QCoro::Task<T>> tasks)
{
    std::vector<T> outcomes;
    outcomes.reserve(tasks.size());
    co_await inCompletionOrder<T>(std::move(tasks), [&outcomes](T outcome) { outcomes.push_back(std::move(outcome)); });
    co_return outcomes;
}

} // namespace Async
