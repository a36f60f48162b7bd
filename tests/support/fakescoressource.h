#pragma once

// A scripted scores feed for model tests; header-only so only tests that link the data
// library depend on it.

#include "model/scoressource.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

/**
 * Answers from scripts: per league (and team), one-shot answers are used first in the
 * order queued, then the standing answer; with neither, the call fails with
 * UrlError::Other so an unscripted request shows up in the test. Every call is recorded
 * when it starts. An answer with a delay suspends for that long on the event loop.
 */
class FakeScoresSource final : public ScoresSource
{
public:
    enum class Operation { Scoreboard, Teams, Schedule, Details };

    struct Call
    {
        Operation operation;
        QString leagueId;
        /** The team of a schedule request. */
        QString teamId;
        /** The games given to details. */
        std::vector<QString> gameIds;
    };

    template<typename T>
    struct Answer
    {
        Result<T> outcome;
        std::chrono::milliseconds delay{0};
    };

    void queueScoreboard(const QString &leagueId, Result<std::vector<Game>> outcome, std::chrono::milliseconds delay = {})
    {
        m_scoreboards[leagueId].queued.push_back({shared(std::move(outcome)), delay});
    }
    /** A scoreboard handed out as given, shared with whoever else holds it (as a feed's memo does). */
    void queueSharedScoreboard(const QString &leagueId, Result<GameList> outcome, std::chrono::milliseconds delay = {})
    {
        m_scoreboards[leagueId].queued.push_back({std::move(outcome), delay});
    }
    void setScoreboard(const QString &leagueId, Result<std::vector<Game>> outcome, std::chrono::milliseconds delay = {})
    {
        m_scoreboards[leagueId].standing = Answer<GameList>{shared(std::move(outcome)), delay};
    }
    void queueTeams(const QString &leagueId, Result<std::vector<Team>> outcome, std::chrono::milliseconds delay = {})
    {
        m_teams[leagueId].queued.push_back({std::move(outcome), delay});
    }
    void setTeams(const QString &leagueId, Result<std::vector<Team>> outcome, std::chrono::milliseconds delay = {})
    {
        m_teams[leagueId].standing = Answer<std::vector<Team>>{std::move(outcome), delay};
    }
    void queueSchedule(const QString &leagueId, const QString &teamId, Result<std::vector<Game>> outcome,
                       std::chrono::milliseconds delay = {})
    {
        m_schedules[scheduleKey(leagueId, teamId)].queued.push_back({std::move(outcome), delay});
    }
    void setSchedule(const QString &leagueId, const QString &teamId, Result<std::vector<Game>> outcome,
                     std::chrono::milliseconds delay = {})
    {
        m_schedules[scheduleKey(leagueId, teamId)].standing = Answer<std::vector<Game>>{std::move(outcome), delay};
    }
    /** How details answers; by default it hands the games back unchanged. */
    void setDetails(std::function<std::vector<Game>(std::vector<Game>)> details, std::chrono::milliseconds delay = {})
    {
        m_details = std::move(details);
        m_detailsDelay = delay;
    }

    const std::vector<Call> &calls() const { return m_calls; }
    /** The calls of one operation, optionally for one league. */
    std::vector<Call> calls(Operation operation, const std::optional<QString> &leagueId = std::nullopt) const
    {
        std::vector<Call> out;
        for (const Call &call : m_calls) {
            if (call.operation == operation && (!leagueId || call.leagueId == *leagueId))
                out.push_back(call);
        }
        return out;
    }
    void clearCalls() { m_calls.clear(); }

    QCoro::Task<Result<GameList>> scoreboard(League league) override
    {
        m_calls.push_back({Operation::Scoreboard, league.id, {}, {}});
        return answer(next(m_scoreboards[league.id], QStringLiteral("scoreboard of ") + league.id));
    }

    QCoro::Task<Result<std::vector<Team>>> teams(League league) override
    {
        m_calls.push_back({Operation::Teams, league.id, {}, {}});
        return answer(next(m_teams[league.id], QStringLiteral("teams of ") + league.id));
    }

    QCoro::Task<Result<std::vector<Game>>> schedule(League league, QString teamId) override
    {
        m_calls.push_back({Operation::Schedule, league.id, teamId, {}});
        return answer(next(m_schedules[scheduleKey(league.id, teamId)], QStringLiteral("schedule of ") + scheduleKey(league.id, teamId)));
    }

    QCoro::Task<std::vector<Game>> details(std::vector<Game> games) override
    {
        Call call{Operation::Details, {}, {}, {}};
        for (const Game &game : games)
            call.gameIds.push_back(game.id);
        m_calls.push_back(std::move(call));
        std::vector<Game> detailed = m_details ? m_details(std::move(games)) : std::move(games);
        return delayed(std::move(detailed), m_detailsDelay);
    }

private:
    template<typename T>
    struct Script
    {
        std::deque<Answer<T>> queued;
        std::optional<Answer<T>> standing;
    };

    static QString scheduleKey(const QString &leagueId, const QString &teamId) { return leagueId + QLatin1Char(':') + teamId; }

    /** A scripted scoreboard as a feed hands it out: one list, shared by every answer. */
    static Result<GameList> shared(Result<std::vector<Game>> outcome)
    {
        if (!outcome)
            return outcome.error();
        return GameList(std::move(outcome).value());
    }

    template<typename T>
    static Answer<T> next(Script<T> &script, const QString &what)
    {
        if (!script.queued.empty()) {
            Answer<T> answer = std::move(script.queued.front());
            script.queued.pop_front();
            return answer;
        }
        if (script.standing)
            return *script.standing;
        return {UrlError::make(UrlError::Code::Other, QStringLiteral("nothing scripted for the ") + what), {}};
    }

    template<typename T>
    static QCoro::Task<Result<T>> answer(Answer<T> answer)
    {
        if (answer.delay.count() > 0)
            co_await QCoro::sleepFor(answer.delay);
        co_return std::move(answer.outcome);
    }

    template<typename T>
    static QCoro::Task<T> delayed(T value, std::chrono::milliseconds delay)
    {
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        co_return value;
    }

    QHash<QString, Script<GameList>> m_scoreboards;
    QHash<QString, Script<std::vector<Team>>> m_teams;
    QHash<QString, Script<std::vector<Game>>> m_schedules;
    std::function<std::vector<Game>(std::vector<Game>)> m_details;
    std::chrono::milliseconds m_detailsDelay{0};
    std::vector<Call> m_calls;
};
