// The model's alerts: scores, turnovers and period breaks, and the game the status item shows.

#include "scoremodel.h"

#include "platform/log.h"

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

/** The ended-period count of a final game: above any real period. */
constexpr int finalPeriods = std::numeric_limits<int>::max();
/** How long after a team's touchdown its two-point score stays quiet. */
constexpr qint64 conversionWindow = 300;

// An unknown league id gives no kind. scoreLabel then returns no label, and detectEvents does not
// route the game to detectBreaks.
std::optional<League::Kind> kindOf(const Game &game)
{
    const League *league = League::byId(game.leagueId);
    return league ? std::optional<League::Kind>(league->kind) : std::nullopt;
}

/** The label of a score jump of `jump` (> 0) in a league of `kind`; none for a plain score. */
std::optional<QString> scoreLabel(std::optional<League::Kind> kind, qint64 jump, const Game &game)
{
    if (!kind)
        return std::nullopt;
    switch (*kind) {
    case League::Kind::Football:
        // For example, a jump of 6, 7 or 8 gives "TD", while a jump of 4 or 5 falls through to no
        // label.
        if (jump > 5)
            return u"TD"_s;
        if (jump == 1)
            return u"XP"_s;
        if (jump == 3)
            return u"FG"_s;
        if (jump == 2)
            return game.lastPlay && game.lastPlay->typeText.contains(u"safety"_s, Qt::CaseInsensitive) ? u"SAFETY"_s : u"2PT"_s;
        return std::nullopt;
    case League::Kind::Hockey:
    case League::Kind::Soccer:
        return u"GOAL"_s;
    case League::Kind::Baseball:
        // For example, a jump of 1 gives "RUN" and a jump of 3 gives "3 RUNS".
        return jump == 1 ? u"RUN"_s : QString::number(jump) + u" RUNS"_s;
    case League::Kind::Basketball:
    case League::Kind::CollegeBasketball:
        // Basketball kinds get no label here; detectEvents handles them through detectBreaks.
        break;
    }
    return std::nullopt;
}

/** How far a score moved; feeds send any 64-bit number, so a move past the range saturates. */
qint64 scoreJump(qint64 before, qint64 now)
{
    qint64 jump = 0;
    // For example, before = minimum qint64 and now = 1 overflows, so the result saturates to the
    // maximum qint64.
    if (__builtin_sub_overflow(now, before, &jump))
        return now > before ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return jump;
}

QString overtimeLabel(int overtime)
{
    // For example, 1 gives "END OT" and 2 gives "END 2OT".
    return overtime == 1 ? u"END OT"_s : u"END "_s + QString::number(overtime) + u"OT"_s;
}

} // namespace

bool ScoreModel::involvesFollowedTeam(const Game &game) const
{
    return std::any_of(m_followed.begin(), m_followed.end(), [&](const FollowedTeam &entry) {
        // A team counts only when its league id matches the entry's league id as well.
        return entry.leagueId == game.leagueId && (entry.team.id == game.away.team.id || entry.team.id == game.home.team.id);
    });
}

void ScoreModel::detectEvents(const std::vector<Game> &games)
{
    for (const Game &game : games) {
        const std::optional<League::Kind> kind = kindOf(game);
        if (kind == League::Kind::Basketball || kind == League::Kind::CollegeBasketball) {
            detectBreaks(game);
            continue;
        }
        const bool live = game.state == GameState::Live;

        std::optional<Turnover> turnover;
        if (game.lastPlay) {
            const auto previous = m_lastPlayIds.constFind(game.id);
            // A play counts as new only when an earlier id exists and differs, so the first play
            // seen for a game never raises an alert.
            const bool newPlay = previous != m_lastPlayIds.constEnd() && *previous != game.lastPlay->id;
            // The play id is stored for games in any state, so a game that goes live does not
            // count its last pre-game play as new.
            m_lastPlayIds.insert(game.id, game.lastPlay->id);
            if (live && newPlay)
                turnover = game.turnover();
            if (turnover && m_alertTurnovers)
                raise(Highlight{game.id, turnover->teamId, turnover->label, m_clock.now()});
        }

        if (!game.away.score || !game.home.score)
            continue;
        const std::pair<qint64, qint64> scores{*game.away.score, *game.home.score};
        const auto earlier = m_lastScores.constFind(game.id);
        // The stored scores are updated even when alerts are off or the game is not live. Turning
        // alerts on later therefore compares against recent scores, not old ones.
        const bool compare = live && m_alertScores && earlier != m_lastScores.constEnd();
        const std::pair<qint64, qint64> before = compare ? *earlier : scores;
        m_lastScores.insert(game.id, scores);
        if (!compare)
            continue;

        // The away side is handled before the home side. When both scores rose, two highlights are
        // raised and the home one ends up as the highlight.
        const std::pair<const Competitor *, qint64> sides[] = {{&game.away, scoreJump(before.first, scores.first)},
                                                                {&game.home, scoreJump(before.second, scores.second)}};
        for (const auto &[side, jump] : sides) {
            // A falling score is a correction, not an event.
            if (jump <= 0)
                continue;
            const QString &teamId = side->team.id;
            const QDateTime time = m_clock.now();
            std::optional<QString> label = scoreLabel(kind, jump, game);
            if (label == u"XP"_s)
                continue;
            if (label == u"2PT"_s) {
                const auto touchdown = m_lastTouchdown.constFind(game.id);
                // For example, a touchdown at 12:00:00 followed by 2 points from the same team at
                // 12:01:00 gives 60000 ms, which is under 300000, so no alert is raised.
                if (touchdown != m_lastTouchdown.constEnd() && touchdown->teamId == teamId
                    && touchdown->at.msecsTo(time) < conversionWindow * 1000)
                    continue;
            }
            // Any jump of 6 or more is recorded, whatever the league kind. The record is read only
            // for "2PT".
            if (jump >= 6)
                m_lastTouchdown.insert(game.id, Touchdown{teamId, time});
            if (turnover && turnover->teamId == teamId && label == u"TD"_s) {
                const QString &gained = turnover->label;
                // A gained label that already ends in "TD", or is "PICK-6", is kept as it is; any
                // other label X becomes "X TD".
                label = gained.endsWith(u"TD"_s) || gained == u"PICK-6"_s ? gained : gained + u" TD"_s;
            }
            raise(Highlight{game.id, teamId, label, time});
        }
    }
}

void ScoreModel::detectBreaks(const Game &game)
{
    // Pre-game games record no period count, so the first count seen comes from a live or finished
    // game.
    if (game.state == GameState::Pre)
        return;
    int ended = finalPeriods;
    if (game.state == GameState::Live) {
        const bool periodOver = game.shortDetail.startsWith(u"End of"_s) || game.shortDetail.contains(u"halftime"_s, Qt::CaseInsensitive);
        // The feed's period is any int; the lowest one has no period before it.
        ended = periodOver || game.period == std::numeric_limits<int>::min() ? game.period : game.period - 1;
    }
    const auto found = m_periodsEnded.constFind(game.id);
    const std::optional<int> previous = found != m_periodsEnded.constEnd() ? std::optional<int>(*found) : std::nullopt;
    // The stored count is the maximum seen so far, so a feed that steps back a period cannot cause
    // a repeat alert later.
    m_periodsEnded.insert(game.id, previous ? std::max(*previous, ended) : ended);

    // A game seen for the first time only seeds the memory; an alert needs a strictly higher count
    // than before.
    if (!previous || *previous >= ended || !m_alertBreaks || !involvesFollowedTeam(game))
        return;
    std::optional<QString> label = u"FINAL"_s;
    if (ended != finalPeriods) {
        // For example, in college a count of 3 gives overtimeLabel(1), which is "END OT". In other
        // leagues a count of 5 gives the same label.
        label = breakLabel(ended, kindOf(game) == League::Kind::CollegeBasketball);
        // A game moving off an unknown period 0 has ended no period yet.
        if (!label)
            return;
    }
    std::optional<QString> leader;
    // A tie or a missing score leaves the highlight with no team.
    if (game.away.score && game.home.score && *game.away.score != *game.home.score)
        leader = *game.away.score > *game.home.score ? game.away.team.id : game.home.team.id;
    raise(Highlight{game.id, leader, label, m_clock.now()});
}

std::optional<QString> ScoreModel::breakLabel(int ended, bool college)
{
    if (ended < 1)
        return std::nullopt;
    if (college) {
        if (ended == 1)
            return u"HALF"_s;
        if (ended == 2)
            return u"END H2"_s;
        return overtimeLabel(ended - 2);
    }
    if (ended == 2)
        return u"HALF"_s;
    // For example, 1 gives "END Q1" and 3 gives "END Q3".
    if (ended <= 4)
        return u"END Q"_s + QString::number(ended);
    return overtimeLabel(ended - 4);
}

bool ScoreModel::isMuted() const
{
    return (m_presence.microphone || m_presence.mirroring) && !m_alertsDuringCalls;
}

void ScoreModel::raise(Highlight highlight)
{
    // A muted alert is only logged. It uses no serial and leaves the highlight unchanged.
    if (isMuted()) {
        Log::notice("alert muted (%{public}s): %{public}s %{public}s", m_presence.reasons(), highlight.gameId,
                    highlight.label.value_or(u"score"_s));
        return;
    }
    // The fresh serial makes each raise differ from the current highlight, so write() signals and
    // logs it.
    highlight.serial = ++m_raised;
    setHighlight(std::move(highlight));
}

bool ScoreModel::isHighlighting() const
{
    if (!m_highlight || isMuted())
        return false;
    // For example, with a hold of 30 and a start 10 s before now, 10000 ms is under 30000 ms, so
    // the highlight still shows.
    return m_highlight->start.msecsTo(m_now) < qint64(m_highlightHold * 1000);
}

std::vector<Game> ScoreModel::rotation() const
{
    // The tiers are tried in order: crunch-time games, then live games, then all games, then the
    // first upcoming game dated after now.
    std::vector<Game> games;
    std::copy_if(m_games.begin(), m_games.end(), std::back_inserter(games), [](const Game &game) { return game.isCrunchTime(); });
    if (!games.empty())
        return games;
    std::copy_if(m_games.begin(), m_games.end(), std::back_inserter(games),
                 [](const Game &game) { return game.state == GameState::Live; });
    if (!games.empty())
        return games;
    if (!m_games.empty())
        return m_games;
    const auto next = std::find_if(m_upcoming.begin(), m_upcoming.end(), [this](const Game &game) { return game.date > m_now; });
    if (next != m_upcoming.end())
        games.push_back(*next);
    return games;
}

void ScoreModel::advanceDisplay()
{
    if (m_highlight && isHighlighting()) {
        const QString &id = m_highlight->gameId;
        const auto held = std::find_if(m_games.begin(), m_games.end(), [&](const Game &game) { return game.id == id; });
        if (held != m_games.end()) {
            setCurrent(*held);
            // Resetting the rotation clock while a highlight is pinned means rotation resumes with
            // a full interval once the hold ends.
            m_lastRotateAt = m_now;
            return;
        }
    }
    const std::vector<Game> games = rotation();
    if (games.empty()) {
        setCurrent(std::nullopt);
        return;
    }
    // Compared in seconds: the stored interval may be too long (or not a number) to count in milliseconds.
    if (double(m_lastRotateAt.msecsTo(m_now)) / 1000 >= m_rotateEvery) {
        ++m_rotationCursor;
        m_lastRotateAt = m_now;
    }
    // The cursor only grows from 0, and taking it modulo the list size keeps the index valid even
    // when the list shrinks between ticks.
    setCurrent(games[size_t(m_rotationCursor % qint64(games.size()))]);
}
