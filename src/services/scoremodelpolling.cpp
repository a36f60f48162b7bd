// The model's engine: the one-second loop, the poll and the schedule refresh.

#include "scoremodel.h"

#include "model/scoressource.h"
#include "platform/async.h"
#include "platform/log.h"
#include "platform/networkpath.h"
#include "platform/sleepevents.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <numeric>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qint64 offlineRetry = 60;
constexpr qint64 gapReset = 180;
constexpr qint64 finalRetention = 18 * 3600;
constexpr qint64 soonWindow = 900;
constexpr double backOffCap = 300;
constexpr int backOffExponentCap = 6;
constexpr qint64 schedulePeriod = 3600;
constexpr qint64 scheduleRetry = 300;
constexpr int unfollowedRank = 99;

struct ScoreboardOutcome
{
    League league;
    /** The league's place among the polled leagues. */
    size_t slot;
    Result<GameList> games;
};

QCoro::Task<ScoreboardOutcome> scoreboardOutcome(League league, size_t slot, QCoro::Task<Result<GameList>> request)
{
    Result<GameList> games = co_await std::move(request);
    co_return ScoreboardOutcome{std::move(league), slot, std::move(games)};
}

/** The earliest game still to start after `after`; the first one met among equal dates. */
std::optional<Game> nextGame(const std::vector<Game> &games, const QDateTime &after, const std::function<bool(const Game &)> &accept)
{
    const Game *best = nullptr;
    for (const Game &game : games) {
        if (game.state != GameState::Pre || !(game.date > after) || !accept(game))
            continue;
        if (!best || game.date < best->date)
            best = &game;
    }
    return best ? std::optional<Game>(*best) : std::nullopt;
}

/**
 * The rank of a game in the display order: the position in the followed list of the first
 * entry for either of its teams in its league, or the rank of an unfollowed game. Looked up
 * by team id rather than by going through the list for every game.
 */
class Ranks
{
public:
    explicit Ranks(const std::vector<FollowedTeam> &followed)
    {
        for (size_t i = 0; i < followed.size(); ++i) {
            std::vector<std::pair<QString, int>> &leagues = m_first[followed[i].team.id];
            const bool known = std::any_of(leagues.begin(), leagues.end(),
                                           [&](const auto &league) { return league.first == followed[i].leagueId; });
            if (!known)
                leagues.emplace_back(followed[i].leagueId, int(i));
        }
    }

    int of(const Game &game) const
    {
        std::optional<int> first;
        for (const Team *team : {&game.away.team, &game.home.team}) {
            const auto found = m_first.constFind(team->id);
            if (found == m_first.constEnd())
                continue;
            for (const auto &[leagueId, position] : *found) {
                if (leagueId == game.leagueId && (!first || position < *first))
                    first = position;
            }
        }
        return first.value_or(unfollowedRank);
    }

private:
    /** Per team id, each league it is followed in with the first position there. */
    QHash<QString, std::vector<std::pair<QString, int>>> m_first;
};

/** The time `seconds` (fractions kept) after `time`. */
QDateTime after(const QDateTime &time, double seconds)
{
    return time.addMSecs(qint64(seconds * 1000));
}

QCoro::Task<> onePreciseSecond()
{
    // The default coarse timer may fire up to 5% early.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(1s);
    co_await qCoro(timer).waitForTimeout();
}

} // namespace

void ScoreModel::start()
{
    if (m_started)
        return;
    m_started = true;
    observeSleep();
    observeNetwork();
    // Runs for the life of the model; the task guards itself against the model's end.
    loop();
}

QCoro::Task<> ScoreModel::loop()
{
    const QPointer<ScoreModel> self(this);
    while (self) {
        co_await tick();
        if (!self)
            co_return;
        co_await pause();
    }
}

QCoro::Task<> ScoreModel::pause()
{
    if (m_platform.pause)
        return m_platform.pause();
    return onePreciseSecond();
}

QCoro::Task<> ScoreModel::tick()
{
    const QPointer<ScoreModel> self(this);
    setNow(m_clock.now());
    updatePresence();
    if (m_asleep)
        co_return;
    // `now` stays at the tick's start while the tick waits for the network.
    if (m_now >= m_nextPollAt) {
        co_await poll();
        if (!self)
            co_return;
    }
    if (m_now >= m_nextScheduleAt) {
        co_await refreshUpcoming();
        if (!self)
            co_return;
    }
    advanceDisplay();
}

void ScoreModel::updatePresence()
{
    if (!m_checksPresence)
        return;
    Presence::State state;
    if (m_platform.presence) {
        state = m_platform.presence();
    } else {
        // Mirroring is read over the application's own display connection, which only the
        // application layer has; it supplies the whole check.
        state.microphone = Presence::microphoneInUse();
    }
    if (state == m_presence)
        return;
    setPresence(state);
    const bool busy = state.microphone || state.mirroring;
    Log::notice("presence: %{public}s", busy ? u"busy ("_s + state.reasons() + u")"_s : u"free"_s);
}

void ScoreModel::observeSleep()
{
    SleepEvents *events = m_platform.sleep;
    if (!events)
        events = new SystemSleepEvents(this);
    connect(events, &SleepEvents::sleeping, this, [this] { m_asleep = true; });
    connect(events, &SleepEvents::woke, this, [this] {
        m_asleep = false;
        m_nextPollAt = Clock::distantPast();
    });
    events->start();
}

void ScoreModel::observeNetwork()
{
    NetworkPath *path = m_platform.network;
    if (!path)
        path = new SystemNetworkPath(this);
    connect(path, &NetworkPath::pathUpdated, this, &ScoreModel::networkPathUpdated);
    path->start();
}

void ScoreModel::networkPathUpdated(bool satisfied)
{
    const bool offline = !satisfied;
    if (offline == m_isOffline)
        return;
    setOffline(offline);
    Log::notice("network %{public}s", offline ? "offline" : "online");
    if (!offline) {
        setFailureStreak(0);
        m_nextPollAt = Clock::distantPast();
        m_nextScheduleAt = Clock::distantPast();
    }
}

QCoro::Task<> ScoreModel::poll()
{
    if (m_polling)
        co_return;
    m_polling = true;
    const QPointer<ScoreModel> self(this);

    QSet<QString> wanted;
    for (const FollowedTeam &entry : m_followed)
        wanted.insert(entry.leagueId);
    for (const QString &id : std::as_const(m_followedLeagues))
        wanted.insert(id);
    // In the table's order, which the games keep where the sort cannot tell them apart.
    std::vector<League> leagues;
    for (const League &league : League::all()) {
        if (wanted.remove(league.id))
            leagues.push_back(league);
    }

    if (leagues.empty()) {
        setGames({});
        m_nextPollAt = after(m_clock.now(), m_idlePoll);
        m_polling = false;
        co_return;
    }
    if (m_isOffline) {
        setError(u"No internet connection"_s);
        m_nextPollAt = m_clock.now().addSecs(offlineRetry);
        m_polling = false;
        co_return;
    }

    std::vector<QCoro::Task<ScoreboardOutcome>> requests;
    requests.reserve(leagues.size());
    for (size_t slot = 0; slot < leagues.size(); ++slot)
        requests.push_back(scoreboardOutcome(leagues[slot], slot, m_source.scoreboard(leagues[slot])));

    // The leagues' lists, each in its league's slot whatever order they arrive in, shared with
    // the feeds: no game is copied until the poll knows which it keeps. The failed names keep
    // the order of arrival.
    std::vector<GameList> collected(leagues.size());
    QStringList failed;
    bool transportUnavailable = false;
    co_await Async::inCompletionOrder<ScoreboardOutcome>(std::move(requests), [&](ScoreboardOutcome outcome) {
        if (!self)
            return;
        if (outcome.games) {
            collected[outcome.slot] = std::move(outcome.games).value();
            return;
        }
        const Error &error = outcome.games.error();
        Log::error("%{public}s scoreboard failed: %{public}s", outcome.league.id, error.description());
        failed << outcome.league.name;
        transportUnavailable = transportUnavailable
                            || (error.urlError() && error.urlError()->code == UrlError::Code::TransportUnavailable);
        // A league that did not answer keeps what it showed before.
        std::vector<Game> previous;
        std::copy_if(m_games.begin(), m_games.end(), std::back_inserter(previous),
                     [&](const Game &game) { return game.leagueId == outcome.league.id; });
        collected[outcome.slot] = GameList(std::move(previous));
    });
    if (!self)
        co_return;

    const bool allFailed = qsizetype(leagues.size()) == failed.size();
    if (allFailed) {
        setFailureStreak(m_failureStreak + 1);
    } else {
        const QDateTime time = m_clock.now();
        // After a long gap the scores may have moved many times; start over rather than alert.
        if (m_lastSuccess && m_lastSuccess->msecsTo(time) > gapReset * 1000) {
            m_lastScores.clear();
            m_lastPlayIds.clear();
            m_periodsEnded.clear();
            m_lastTouchdown.clear();
        }
        setFailureStreak(0);
        setLastSuccess(time);
    }

    // Read after the requests, so a change made while they ran counts.
    std::vector<const Game *> chosen;
    const QDateTime keptAt = m_clock.now();
    for (const GameList &league : collected) {
        for (const Game &game : league) {
            if (!m_followedLeagues.contains(game.leagueId) && !involvesFollowedTeam(game))
                continue;
            if (game.state == GameState::Post && game.date.msecsTo(keptAt) >= finalRetention * 1000)
                continue;
            chosen.push_back(&game);
        }
    }
    // The games kept are copied once, into the room of the list before last: with as many
    // games as then, a poll allocates no list of games.
    std::vector<Game> kept = std::exchange(m_spareGames, {});
    if (kept.capacity() > 2 * chosen.size())
        kept = {};
    kept.reserve(chosen.size());
    for (const Game *game : chosen)
        kept.push_back(*game);
    chosen = {};
    collected = {};

    std::vector<Game> detailed = co_await m_source.details(std::move(kept));
    if (!self)
        co_return;

    detectEvents(detailed);
    sort(detailed);
    replaceGames(detailed);

    setTransportUnavailable(transportUnavailable);
    if (failed.isEmpty())
        setError(std::nullopt);
    else if (allFailed && transportUnavailable)
        setError(u"Can't load the network library (libcurl); reinstall Quenzo"_s);
    else if (allFailed)
        setError(u"Can't reach the scores server"_s);
    else
        setError(u"Couldn't reach "_s + failed.join(u", "_s));
    if (!allFailed)
        setLastUpdated(m_clock.now());

    double interval = pollInterval();
    if (m_failureStreak > 0)
        interval = std::min(backOffCap, interval * double(1 << std::min(m_failureStreak, backOffExponentCap)));
    m_nextPollAt = after(m_clock.now(), interval);

    co_await refreshOdds();
    if (!self)
        co_return;
    m_polling = false;
}

double ScoreModel::pollInterval() const
{
    const auto any = [this](auto predicate) { return std::any_of(m_games.begin(), m_games.end(), predicate); };
    if (any([](const Game &game) { return game.state == GameState::Live; }))
        return m_livePoll;
    const QDateTime time = m_clock.now();
    if (any([&](const Game &game) { return game.state == GameState::Pre && time.msecsTo(game.date) < soonWindow * 1000; }))
        return m_soonPoll;
    return m_idlePoll;
}

void ScoreModel::sort(std::vector<Game> &games) const
{
    // Keys are worked out once per game; crunch time and rank are not free.
    struct Key
    {
        int group;
        int rank;
    };
    const Ranks ranks(m_followed);
    std::vector<Key> keys;
    keys.reserve(games.size());
    for (const Game &game : games) {
        int group = 3;
        if (game.state == GameState::Live)
            group = game.isCrunchTime() ? 0 : 1;
        else if (game.state == GameState::Pre)
            group = 2;
        keys.push_back({group, ranks.of(game)});
    }
    std::vector<size_t> order(games.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Stable: games that compare equal keep their order, by their index.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (keys[a].group != keys[b].group)
            return keys[a].group < keys[b].group;
        if (keys[a].group == 2 && games[a].date != games[b].date)
            return games[a].date < games[b].date;
        if (keys[a].rank != keys[b].rank)
            return keys[a].rank < keys[b].rank;
        return a < b;
    });
    // Place `games[order[i]]` at i in place, cycle by cycle, holding one game aside.
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        Game held = std::move(games[start]);
        size_t at = start;
        while (order[at] != start) {
            const size_t from = order[at];
            games[at] = std::move(games[from]);
            order[at] = at;
            at = from;
        }
        games[at] = std::move(held);
        order[at] = at;
    }
}

void ScoreModel::replaceGames(std::vector<Game> &games)
{
    // As setGames(), but the list given up stays as room for the next poll.
    const bool differs = !(m_games == games);
    m_games.swap(games);
    games.clear();
    m_spareGames = std::move(games);
    if (differs)
        Q_EMIT gamesChanged();
}

QCoro::Task<> ScoreModel::refreshUpcoming()
{
    const QPointer<ScoreModel> self(this);
    m_nextScheduleAt = m_clock.now().addSecs(schedulePeriod);
    if (m_isOffline) {
        m_nextScheduleAt = m_clock.now().addSecs(offlineRetry);
        co_return;
    }

    std::vector<Game> found;
    bool failed = false;
    // A copy: the list may change while a request runs.
    const std::vector<FollowedTeam> teams = m_followed;
    for (const FollowedTeam &entry : teams) {
        const League *league = League::byId(entry.leagueId);
        if (!league)
            continue;
        Result<std::vector<Game>> schedule = co_await m_source.schedule(*league, entry.team.id);
        if (!self)
            co_return;
        const QDateTime time = m_clock.now();
        std::optional<Game> next;
        if (schedule) {
            next = nextGame(*schedule, time, [](const Game &) { return true; });
        } else {
            Log::error("%{public}s schedule failed: %{public}s", entry.leagueId, schedule.error().description());
            failed = true;
            // The team keeps its previous next game while it still lies ahead.
            next = nextGame(m_upcoming, time, [&](const Game &game) {
                return game.leagueId == entry.leagueId && (game.away.team.id == entry.team.id || game.home.team.id == entry.team.id);
            });
        }
        if (next)
            found.push_back(std::move(*next));
    }
    if (failed)
        m_nextScheduleAt = m_clock.now().addSecs(scheduleRetry);

    std::stable_sort(found.begin(), found.end(), [](const Game &a, const Game &b) { return a.date < b.date; });
    QSet<QString> ids;
    std::vector<Game> unique;
    for (Game &game : found) {
        if (ids.contains(game.id))
            continue;
        ids.insert(game.id);
        unique.push_back(std::move(game));
    }
    setUpcoming(std::move(unique));
}
