#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

/** Runs the event loop until the task is done and returns its value (any type). */
template<typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> out;
    auto run = [](QCoro::Task<T> inner, std::optional<T> *into) -> QCoro::Task<> { into->emplace(co_await std::move(inner)); };
    QCoro::waitFor(run(std::move(task), &out));
    return std::move(*out);
}

inline void awaitTask(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}
