/*
 * Checks Async::collect and Async::inCompletionOrder, which run several QCoro tasks at once and
 * hand over their results in the order the tasks finish rather than the order given.
 * QCoro::waitFor drives each coroutine to its end from plain test code.
 */
#include "platform/async.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> after(std::chrono::milliseconds delay, int value)
{
    // With a zero delay the task returns without suspending, which gives the tasks that finish at
    // once.
    if (delay > 0ms)
        co_await QCoro::sleepFor(delay);
    co_return value;
}

} // namespace

TEST(Async, CollectsOutcomesInCompletionOrder)
{
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(after(120ms, 1));
    tasks.push_back(after(10ms, 2));
    tasks.push_back(after(60ms, 3));
    const std::vector<int> outcomes = QCoro::waitFor(Async::collect(std::move(tasks)));
    // Delays of 120, 10 and 60 ms finish as 10, 60, 120, so the values come back as 2, 3, 1.
    EXPECT_EQ(outcomes, (std::vector<int>{2, 3, 1}));
}

TEST(Async, TasksThatFinishAtOnceAndNoTasks)
{
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(after(0ms, 1));
    tasks.push_back(after(20ms, 2));
    tasks.push_back(after(0ms, 3));
    // The two zero-delay tasks complete before the 20 ms one and keep their given order between
    // them.
    EXPECT_EQ(QCoro::waitFor(Async::collect(std::move(tasks))), (std::vector<int>{1, 3, 2}));
    // An empty list gives an empty result rather than waiting forever.
    EXPECT_TRUE(QCoro::waitFor(Async::collect(std::vector<QCoro::Task<int>>{})).empty());
}

TEST(Async, AllTasksRunConcurrently)
{
    // Three 150 ms tasks finish together, not one after another: the handler sees all
    // of them before any second of waiting has passed twice over.
    QElapsedTimer timer;
    timer.start();
    std::vector<QCoro::Task<int>> tasks;
    for (int i = 0; i < 3; ++i)
        tasks.push_back(after(150ms, i));
    std::vector<int> seen;
    QCoro::waitFor(Async::inCompletionOrder<int>(std::move(tasks), [&seen](int value) { seen.push_back(value); }));
    EXPECT_EQ(seen.size(), 3u);
    // Run one after another the tasks would take 450 ms, so 400 ms leaves room for scheduling and
    // still fails a sequential run.
    EXPECT_LT(timer.elapsed(), 400);
}
