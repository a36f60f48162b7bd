/*
 * Folds a stored page of balldontlie NFL plays into a Game. The newest play sets the period,
 * clock, status line and last play. The two newest plays that name a team and are not
 * administrative give the possession at the start and end of that last play. typeId maps a play's
 * type text to the ESPN play-type id that the detection rules read. When `since` is found among
 * the plays, the plays after it are probed newest first, each on a copy of the game, for a
 * turnover that the newest play would hide.
 */
#include "balldontlieplays.h"

#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

using BalldontlieParser::PlayDTO;

namespace BalldontliePlays {

namespace {

// One row: a balldontlie type text, compared exactly, and the ESPN id it maps to.
struct EspnType
{
    QStringView typeText;
    QStringView id;
    /** The word the upper-cased description must contain; empty: none needed. */
    QStringView word;
};

// balldontlie play types and the ESPN play-type ids the detection rules know them by.
constexpr std::array<EspnType, 10> espnTypeIds = {{
    {u"Pass Incompletion", u"3", u""},
    {u"Rush", u"5", u""},
    {u"Sack", u"7", u""},
    {u"Pass Reception", u"24", u""},
    {u"Pass Interception Return", u"26", u"INTERCEPT"},
    {u"Fumble Recovery (Opponent)", u"29", u"FUMBLE"},
    {u"Muffed Punt Recovery (Opponent)", u"30", u"MUFF"},
    {u"Interception Return Touchdown", u"36", u"INTERCEPT"},
    {u"Fumble Return Touchdown", u"39", u"FUMBLE"},
    {u"Sack Opp Fumble Recovery", u"80", u"FUMBLE"},
}};

/** At most this many plays since the last poll are searched for a hidden turnover. */
constexpr size_t maxMissedTurnoverCandidates = 8;

// A play without type_text compares as the empty string, which is not in `administrative`, so it
// still counts when it names a team.
bool isMeaningful(const PlayDTO &play)
{
    const QString type = play.type_text.value_or(QString());
    return play.team && std::find(administrative.begin(), administrative.end(), type) == administrative.end();
}

} // namespace

Game withPlays(const Game &game, const std::vector<PlayDTO> &plays, const std::optional<QString> &since)
{
    if (plays.empty())
        return game;
    // The newest play drives period, clock and status line even when it is administrative, such as
    // "End Period".
    const PlayDTO &last = plays.back();

    std::vector<const PlayDTO *> meaningful;
    for (const PlayDTO &play : plays) {
        if (isMeaningful(play))
            meaningful.push_back(&play);
    }

    // Matching only against the game's own two teams means espnId yields one of their ids or
    // nothing; BDLTeam::espn prefers a display-name match over an abbreviation match.
    const std::vector<Team> sides = {game.away.team, game.home.team};
    auto espnId = [&sides](const std::optional<PlayDTO::TeamDTO> &team) -> std::optional<QString> {
        if (!team)
            return std::nullopt;
        if (const std::optional<Team> matched = team->espn(sides))
            return matched->id;
        return std::nullopt;
    };

    // With one meaningful play, start and end possession are the same team; with none, both are
    // absent and the game keeps its possession.
    const std::optional<QString> endTeamId = meaningful.empty() ? std::nullopt : espnId(meaningful.back()->team);
    const std::optional<QString> startTeamId =
        meaningful.size() < 2 ? endTeamId : espnId(meaningful[meaningful.size() - 2]->team);

    const int period = last.period ? BalldontlieParser::clampedPeriod(*last.period) : game.period;
    const QString clock = last.clock_display.value_or(QString());
    const QString lastType = last.type_text.value_or(QString());

    Game result = game;
    result.period = period;
    result.displayClock = clock;
    // Example: an "End Period" play in period 3 gives "End of 3rd"; a clock of "5:32" in period 2
    // gives "5:32 - 2nd"; with neither, the incoming shortDetail stays.
    if (lastType == u"End of Half")
        result.shortDetail = u"Halftime"_s;
    else if (lastType == u"End Period")
        result.shortDetail = u"End of "_s + BalldontlieParser::ordinal(period);
    else if (!clock.isEmpty())
        result.shortDetail = clock + u" - "_s + BalldontlieParser::ordinal(period);
    if (endTeamId)
        result.possessionTeamId = endTeamId;
    result.lastPlay = Play{last.id, typeId(last), lastType, last.text.value_or(QString()), startTeamId, endTeamId};

    // Without `since`, or when it is already the newest play, there is nothing new to search.
    if (!since || *since == last.id)
        return result;

    // A turnover followed by more plays before this poll would go unseen: look for one
    // among the plays since the last hand-out.
    const auto handedOut = std::find_if(plays.rbegin(), plays.rend(), [&since](const PlayDTO &play) { return play.id == *since; });
    // When `since` is not among the stored plays, the new plays cannot be told apart, so no search
    // is made.
    if (handedOut == plays.rend())
        return result;
    QSet<QString> newIds;
    // base() points just past `since`, so the play handed out before is not itself new.
    for (auto it = handedOut.base(); it != plays.end(); ++it)
        newIds.insert(it->id);

    std::vector<size_t> candidates;
    // Starting at 1 gives each candidate a previous meaningful play for its start team. The newest
    // play is skipped because result already shows it.
    for (size_t i = 1; i < meaningful.size(); ++i) {
        if (newIds.contains(meaningful[i]->id) && meaningful[i]->id != last.id)
            candidates.push_back(i);
    }
    std::optional<Play> missed;
    size_t searched = 0;
    // Newest first, so the latest hidden turnover wins; at most maxMissedTurnoverCandidates are
    // tried.
    for (auto it = candidates.rbegin(); it != candidates.rend() && searched < maxMissedTurnoverCandidates; ++it, ++searched) {
        const PlayDTO &play = *meaningful[*it];
        Play candidate{play.id,
                       typeId(play),
                       play.type_text.value_or(QString()),
                       play.text.value_or(QString()),
                       espnId(meaningful[*it - 1]->team),
                       espnId(play.team)};
        // Only lastPlay differs from the incoming game, so turnover() judges this play alone.
        Game probe = game;
        probe.lastPlay = candidate;
        if (probe.turnover()) {
            missed = std::move(candidate);
            break;
        }
    }
    // A turnover in the newest play itself takes precedence over a hidden one.
    if (missed && !result.turnover())
        result.lastPlay = std::move(missed);
    return result;
}

QString typeId(const PlayDTO &play)
{
    if (!play.type_text)
        return {};
    const auto known = std::find_if(espnTypeIds.begin(), espnTypeIds.end(),
                                    [&play](const EspnType &type) { return type.typeText == *play.type_text; });
    if (known == espnTypeIds.end())
        return {};
    // Example: "Pass Interception Return" whose text contains "intercepted" gives "26"; the same
    // type without the word, or with "No Play" in any case, gives empty.
    const QString description = play.text.value_or(QString()).toUpper();
    if (description.contains(u"NO PLAY"))
        return {};
    if (!known->word.isEmpty() && !description.contains(known->word))
        return {};
    return known->id.toString();
}

} // namespace BalldontliePlays
