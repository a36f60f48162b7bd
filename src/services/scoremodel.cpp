/*
 * Holds the application's settings, followed lists and live state, and lets callers follow or
 * unfollow teams and leagues. Every setter goes through write(), which stores the value, runs a
 * change step, and emits the change signal only when the value differs. The change steps save the
 * followed lists, store flags, drop odds from disabled sources, and reset nextPollAt or
 * nextScheduleAt to the distant past so the next tick polls at once. The two toggle() overloads
 * edit the lists in place, run the same steps and then signal. teams() keeps a per-league cache of
 * non-empty team lists.
 */
#include "scoremodel.h"

#include "model/oddssource.h"
#include "model/scoressource.h"
#include "platform/log.h"
#include "platform/userdefaults.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using ModelSettings::Flag;

// Members are set in declaration order, so every flag is read from defaults before rotateEvery is
// handled in the body. Both next-poll times start in the distant past, so the first tick polls and
// refreshes the schedule.
ScoreModel::ScoreModel(ScoresSource &source, std::vector<OddsSource *> oddsSources, UserDefaults *defaults,
                       std::optional<std::vector<FollowedTeam>> followed, const Clock &clock, Platform platform,
                       QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_oddsSources(std::move(oddsSources))
    , m_defaults(defaults)
    , m_clock(clock)
    , m_platform(std::move(platform))
    , m_followed(followed ? std::move(*followed) : ModelSettings::followedTeams(defaults))
    , m_followedLeagues(ModelSettings::followedLeagues(defaults))
    , m_alertsDuringCalls(ModelSettings::flag(defaults, Flag::AlertsDuringCalls))
    , m_alertScores(ModelSettings::flag(defaults, Flag::AlertScores))
    , m_alertTurnovers(ModelSettings::flag(defaults, Flag::AlertTurnovers))
    , m_alertBreaks(ModelSettings::flag(defaults, Flag::AlertBreaks))
    , m_showPill(ModelSettings::flag(defaults, Flag::ShowPill))
    , m_oddsEnabled(ModelSettings::oddsEnabled(defaults))
    , m_now(clock.now())
    , m_nextPollAt(Clock::distantPast())
    , m_nextScheduleAt(Clock::distantPast())
    , m_lastRotateAt(Clock::distantPast())
{
    // Through the ordinary write, so a taken value is stored back as a double at once.
    if (const std::optional<double> seconds = ModelSettings::rotateEvery(defaults))
        setRotateEvery(*seconds);
}

ScoreModel::~ScoreModel() = default;

void ScoreModel::setLivePoll(double seconds)
{
    write(m_livePoll, seconds, &ScoreModel::livePollChanged);
}

void ScoreModel::setSoonPoll(double seconds)
{
    write(m_soonPoll, seconds, &ScoreModel::soonPollChanged);
}

void ScoreModel::setIdlePoll(double seconds)
{
    write(m_idlePoll, seconds, &ScoreModel::idlePollChanged);
}

void ScoreModel::setRotateEvery(double seconds)
{
    // The step runs on every write, even one that repeats the old value, so each call stores
    // rotateEvery again. It does nothing when the model has no defaults.
    write(m_rotateEvery, seconds, &ScoreModel::rotateEveryChanged, [this] {
        if (m_defaults)
            ModelSettings::setRotateEvery(*m_defaults, m_rotateEvery);
    });
}

void ScoreModel::setHighlightHold(double seconds)
{
    write(m_highlightHold, seconds, &ScoreModel::highlightHoldChanged);
}

void ScoreModel::setFollowed(std::vector<FollowedTeam> followed)
{
    // followedStep saves both lists and forces a poll and a schedule refresh, even when the new
    // list equals the old one.
    write(m_followed, std::move(followed), &ScoreModel::followedChanged, [this] { followedStep(); });
}

void ScoreModel::setFollowedLeagues(QStringList leagueIds)
{
    // A league change forces only a poll. nextScheduleAt is left as it is.
    write(m_followedLeagues, std::move(leagueIds), &ScoreModel::followedLeaguesChanged, [this] { followedLeaguesStep(); });
}

void ScoreModel::setAlertsDuringCalls(bool on)
{
    // The flag is stored on every call, whether or not the value changed; the same holds for the
    // four flag setters below.
    write(m_alertsDuringCalls, on, &ScoreModel::alertsDuringCallsChanged, [this, on] { storeFlag(Flag::AlertsDuringCalls, on); });
}

void ScoreModel::setAlertScores(bool on)
{
    write(m_alertScores, on, &ScoreModel::alertScoresChanged, [this, on] { storeFlag(Flag::AlertScores, on); });
}

void ScoreModel::setAlertTurnovers(bool on)
{
    write(m_alertTurnovers, on, &ScoreModel::alertTurnoversChanged, [this, on] { storeFlag(Flag::AlertTurnovers, on); });
}

void ScoreModel::setAlertBreaks(bool on)
{
    write(m_alertBreaks, on, &ScoreModel::alertBreaksChanged, [this, on] { storeFlag(Flag::AlertBreaks, on); });
}

void ScoreModel::setShowPill(bool on)
{
    write(m_showPill, on, &ScoreModel::showPillChanged, [this, on] { storeFlag(Flag::ShowPill, on); });
}

void ScoreModel::setOddsEnabled(SourceSet sources)
{
    // oddsEnabledStep stores the set, prunes m_odds to the enabled sources and forces a poll.
    write(m_oddsEnabled, std::move(sources), &ScoreModel::oddsEnabledChanged, [this] { oddsEnabledStep(); });
}

void ScoreModel::setPresence(Presence::State presence)
{
    write(m_presence, presence, &ScoreModel::presenceChanged);
}

void ScoreModel::setChecksPresence(bool on)
{
    write(m_checksPresence, on, &ScoreModel::checksPresenceChanged);
}

void ScoreModel::setGames(std::vector<Game> games)
{
    write(m_games, std::move(games), &ScoreModel::gamesChanged);
}

void ScoreModel::setUpcoming(std::vector<Game> games)
{
    write(m_upcoming, std::move(games), &ScoreModel::upcomingChanged);
}

void ScoreModel::setOdds(OddsMap odds)
{
    write(m_odds, std::move(odds), &ScoreModel::oddsChanged);
}

void ScoreModel::setLastUpdated(std::optional<QDateTime> time)
{
    write(m_lastUpdated, std::move(time), &ScoreModel::lastUpdatedChanged);
}

void ScoreModel::setError(std::optional<QString> text)
{
    write(m_error, std::move(text), &ScoreModel::errorChanged);
}

void ScoreModel::setOffline(bool offline)
{
    write(m_isOffline, offline, &ScoreModel::isOfflineChanged);
}

void ScoreModel::setFailureStreak(int polls)
{
    write(m_failureStreak, polls, &ScoreModel::failureStreakChanged);
}

void ScoreModel::setTransportUnavailable(bool unavailable)
{
    write(m_transportUnavailable, unavailable, &ScoreModel::transportUnavailableChanged);
}

void ScoreModel::setLastSuccess(std::optional<QDateTime> time)
{
    write(m_lastSuccess, std::move(time), &ScoreModel::lastSuccessChanged);
}

void ScoreModel::setCurrent(std::optional<Game> game)
{
    write(m_current, std::move(game), &ScoreModel::currentChanged);
}

void ScoreModel::setHighlight(std::optional<Highlight> highlight)
{
    // A copy is taken before write() replaces m_highlight. The step compares against this copy to
    // decide whether to log; the reference capture is valid because the step runs inside write().
    const std::optional<Highlight> previous = m_highlight;
    write(m_highlight, std::move(highlight), &ScoreModel::highlightChanged, [&] { highlightStep(previous); });
}

void ScoreModel::setNow(QDateTime now)
{
    write(m_now, std::move(now), &ScoreModel::nowChanged);
}

void ScoreModel::followedStep()
{
    save();
    // Both times go to the distant past, so the next tick polls and refreshes the schedule for the
    // new list.
    m_nextPollAt = Clock::distantPast();
    m_nextScheduleAt = Clock::distantPast();
}

void ScoreModel::followedLeaguesStep()
{
    save();
    m_nextPollAt = Clock::distantPast();
}

void ScoreModel::oddsEnabledStep()
{
    if (m_defaults)
        ModelSettings::setOddsEnabled(*m_defaults, m_oddsEnabled);

    // A disabled source's chips go at once rather than at the next poll.
    OddsMap kept;
    // Each game's list is filtered by source and keeps its order. For example, with a game holding
    // odds from sources A and B and only A enabled, the game keeps [A]; a game left with no
    // entries is removed from the map entirely.
    for (auto it = m_odds.cbegin(); it != m_odds.cend(); ++it) {
        std::vector<Odds> list;
        std::copy_if(it->begin(), it->end(), std::back_inserter(list),
                     [this](const Odds &odds) { return m_oddsEnabled.contains(odds.source); });
        if (!list.empty())
            kept.insert(it.key(), std::move(list));
    }
    // setOdds emits oddsChanged only if pruning removed something.
    setOdds(std::move(kept));

    // The forced poll fetches odds for any source that was just enabled.
    m_nextPollAt = Clock::distantPast();
}

void ScoreModel::storeFlag(Flag flag, bool value)
{
    if (m_defaults)
        ModelSettings::setFlag(*m_defaults, flag, value);
}

void ScoreModel::highlightStep(const std::optional<Highlight> &previous)
{
    // Nothing is logged when the highlight is cleared or rewritten unchanged. Because raise()
    // gives each alert a new serial, every raised alert counts as different and is logged.
    if (m_highlight && m_highlight != previous)
        logAlert(*m_highlight);
}

void ScoreModel::logAlert(const Highlight &highlight)
{
    // Alerts of a poll are logged before `games` changes, so the team comes from the last poll.
    QString abbreviation = u"\u2014"_s;
    // The team abbreviation comes from m_games; if the game is missing or the highlight has no
    // team, the dash stays.
    const auto game = std::find_if(m_games.begin(), m_games.end(), [&](const Game &game) { return game.id == highlight.gameId; });
    if (game != m_games.end() && highlight.teamId) {
        if (game->away.team.id == *highlight.teamId)
            abbreviation = game->away.team.abbreviation;
        else if (game->home.team.id == *highlight.teamId)
            abbreviation = game->home.team.abbreviation;
    }
    Log::notice("alert %{public}s: %{public}s %{public}s", highlight.gameId, abbreviation, highlight.label.value_or(u"score"_s));
}

void ScoreModel::save()
{
    if (m_defaults)
        ModelSettings::saveFollowed(*m_defaults, m_followed, m_followedLeagues);
}

QCoro::Task<std::vector<Team>> ScoreModel::teams(League league)
{
    // On a cache hit the stored list is returned without awaiting the source.
    if (const auto cached = m_teamCache.constFind(league.id); cached != m_teamCache.constEnd())
        co_return *cached;

    // The QPointer becomes null if the model is destroyed during the await, so the cache is not
    // written through a dangling this.
    const QPointer<ScoreModel> self(this);
    Result<std::vector<Team>> fetched = co_await m_source.teams(league);
    // A failure is not kept, so the picker's next visit asks again.
    if (!fetched)
        co_return std::vector<Team>{};
    std::vector<Team> teams = std::move(fetched).value();
    // The later of two overlapping calls leaves its list.
    if (self && !teams.empty())
        self->m_teamCache.insert(league.id, teams);
    co_return teams;
}

bool ScoreModel::isFollowing(const Team &team, const League &league) const
{
    // Only the league id and team id are compared; the other team fields are ignored.
    return std::any_of(m_followed.begin(), m_followed.end(), [&](const FollowedTeam &entry) {
        return entry.leagueId == league.id && entry.team.id == team.id;
    });
}

void ScoreModel::toggle(const League &league)
{
    // indexOf finds the first match, so only that one entry is removed; a new league is appended,
    // which keeps the follow order.
    const qsizetype index = m_followedLeagues.indexOf(league.id);
    if (index >= 0)
        m_followedLeagues.removeAt(index);
    else
        m_followedLeagues.append(league.id);
    // The step runs before the signal, so listeners see the list already saved and a poll already
    // forced. The list always changes here, so the signal is emitted without the check that
    // write() does.
    followedLeaguesStep();
    Q_EMIT followedLeaguesChanged();
}

void ScoreModel::toggle(const Team &team, const League &league)
{
    const auto entry = std::find_if(m_followed.begin(), m_followed.end(), [&](const FollowedTeam &followed) {
        return followed.leagueId == league.id && followed.team.id == team.id;
    });
    // erase removes the first matching entry only. A new team is appended to the end of the list.
    if (entry != m_followed.end())
        m_followed.erase(entry);
    else
        m_followed.push_back(FollowedTeam{league.id, team});
    followedStep();
    Q_EMIT followedChanged();
}
