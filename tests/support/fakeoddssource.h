#pragma once

// A scripted odds feed for model tests; header-only so only tests that link the data
// library depend on it.

#include "model/oddssource.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

namespace FakeOddsScript {

// Outside the fake: of a nested class template with a default member initializer, first
// used while the class around it is still incomplete (as the type of a field), Clang 14
// emits neither the functions that use it nor its own assignment.

template<typename T>
struct Answer
{
    T value;
    std::chrono::milliseconds delay{0};
};

template<typename T>
struct Script
{
    std::deque<Answer<T>> queued;
    std::optional<Answer<T>> standing;
};

template<typename T>
Answer<T> next(Script<T> &script)
{
    if (!script.queued.empty()) {
        Answer<T> answer = std::move(script.queued.front());
        script.queued.pop_front();
        return answer;
    }
    return script.standing.value_or(Answer<T>{});
}

template<typename T>
QCoro::Task<T> answer(Answer<T> answer)
{
    if (answer.delay.count() > 0)
        co_await QCoro::sleepFor(answer.delay);
    co_return std::move(answer.value);
}

} // namespace FakeOddsScript

/**
 * Answers from scripts: one-shot answers first in the order queued, then the standing
 * answer, else nothing (an odds feed never fails, it answers empty). Every call is
 * recorded when it starts; an answer with a delay suspends for that long.
 */
class FakeOddsSource final : public OddsSource
{
public:
    struct OddsCall
    {
        std::vector<QString> gameIds;
    };

    struct HistoryCall
    {
        QString gameId;
        QDateTime since;
    };

    explicit FakeOddsSource(Odds::Source source) : m_source(source) { }

    /** Odds for the given game ids; the source is stamped on each value. */
    void queueOdds(QHash<QString, Odds> odds, std::chrono::milliseconds delay = {})
    {
        m_odds.queued.push_back({stamped(std::move(odds)), delay});
    }
    void setOdds(QHash<QString, Odds> odds, std::chrono::milliseconds delay = {})
    {
        m_odds.standing = FakeOddsScript::Answer<QHash<QString, Odds>>{stamped(std::move(odds)), delay};
    }
    /** A history for one game. */
    void queueHistory(const QString &gameId, std::vector<OddsPoint> points, std::chrono::milliseconds delay = {})
    {
        m_histories[gameId].queued.push_back({std::move(points), delay});
    }
    void setHistory(const QString &gameId, std::vector<OddsPoint> points, std::chrono::milliseconds delay = {})
    {
        m_histories[gameId].standing = FakeOddsScript::Answer<std::vector<OddsPoint>>{std::move(points), delay};
    }

    const std::vector<OddsCall> &oddsCalls() const { return m_oddsCalls; }
    const std::vector<HistoryCall> &historyCalls() const { return m_historyCalls; }
    void clearCalls()
    {
        m_oddsCalls.clear();
        m_historyCalls.clear();
    }

    Odds::Source source() const override { return m_source; }

    QCoro::Task<QHash<QString, Odds>> odds(std::vector<Game> games) const override
    {
        OddsCall call;
        for (const Game &game : games)
            call.gameIds.push_back(game.id);
        m_oddsCalls.push_back(std::move(call));
        return FakeOddsScript::answer(FakeOddsScript::next(m_odds));
    }

    QCoro::Task<std::vector<OddsPoint>> history(Game game, QDateTime since) const override
    {
        m_historyCalls.push_back({game.id, since});
        return FakeOddsScript::answer(FakeOddsScript::next(m_histories[game.id]));
    }

private:
    QHash<QString, Odds> stamped(QHash<QString, Odds> odds) const
    {
        for (Odds &value : odds)
            value.source = m_source;
        return odds;
    }

    Odds::Source m_source;
    // The interface's operations are const; the scripts and records are test bookkeeping.
    mutable FakeOddsScript::Script<QHash<QString, Odds>> m_odds;
    mutable QHash<QString, FakeOddsScript::Script<std::vector<OddsPoint>>> m_histories;
    mutable std::vector<OddsCall> m_oddsCalls;
    mutable std::vector<HistoryCall> m_historyCalls;
};
