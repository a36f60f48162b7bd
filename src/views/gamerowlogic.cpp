/*
 * Turns a game, its odds and the current alert into the plain values a score row draws: who leads,
 * who has the ball, what a click does, the tooltip and spoken texts, and one chip per odds market.
 * Each function reads only its arguments and League::byId, so a row may call them in any order,
 * and feed texts go through Bidi::isolated before they reach the row.
 */
#include "gamerowlogic.h"

#include "model/league.h"
#include "platform/gui/bidi.h"

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace GameRowLogic {

bool isLeading(const Game &game, const Competitor &side)
{
    // A game not yet begun, a missing score or a tie leaves neither side leading; the dereferences
    // below rely on both scores being present.
    if (game.state == GameState::Pre || !game.away.score || !game.home.score || *game.away.score == *game.home.score)
        return false;
    // With 3 to 1 the larger score is 3, so only the side holding 3 matches; an absent side score
    // never equals it.
    return side.score == std::max(*game.away.score, *game.home.score);
}

bool isAlerting(const Game &game, const Competitor &side, bool isHighlighting,
                const std::optional<ScoreModel::Highlight> &highlight)
{
    // All must hold: alerting switched on, an alert present, and that alert naming this game and
    // this team.
    return isHighlighting && highlight && highlight->gameId == game.id && highlight->teamId == side.team.id;
}

bool hasPossession(const Game &game, const Competitor &side)
{
    return game.state == GameState::Live && game.possessionTeamId == side.team.id;
}

const std::vector<Odds> &oddsOf(const ScoreModel::OddsMap &odds, const QString &gameId)
{
    // The function-local static outlives the call, so the returned reference stays valid when the
    // game has no entry.
    static const std::vector<Odds> none;
    const auto found = odds.constFind(gameId);
    return found == odds.cend() ? none : *found;
}

Action action(bool hasOdds, const Game &game)
{
    // Odds take precedence over the link: a game with both opens the chart on click.
    if (hasOdds)
        return Action::ToggleChart;
    if (game.link)
        return Action::OpenLink;
    return Action::Nothing;
}

QString tooltip(bool hasOdds, bool charted, const Game &game)
{
    // Follows the same precedence as action(), so the tooltip describes what the click will do.
    if (hasOdds)
        return charted ? u"Hide the odds chart"_s : u"Show how the win odds have moved"_s;
    return game.link ? u"Open on ESPN"_s : QString();
}

bool showsChart(bool hasOdds, bool charted)
{
    return hasOdds && charted;
}

QString teamName(const Competitor &side)
{
    return Bidi::isolated(side.team.shortName);
}

QString status(const Game &game, const QDateTime &now)
{
    return Bidi::isolated(game.compactStatus(now));
}

Color statusColor(const Game &game)
{
    return Color::semantic(game.isCrunchTime() ? Color::Role::SystemOrange : Color::Role::SecondaryLabel);
}

QString leagueName(const Game &game)
{
    const League *league = League::byId(game.leagueId);
    return league ? league->name : QString();
}

QString spokenGame(const Game &game, const QString &status, const QString &league)
{
    QStringList parts;
    // Away is read before home; a side without a score is read as its name alone, as before
    // kickoff.
    for (const Competitor *side : {&game.away, &game.home})
        parts << (side->score ? side->team.shortName + u' ' + QString::number(*side->score) : side->team.shortName);
    parts << status << league;
    // Drops an empty status or league, so an unknown league leaves no trailing comma.
    parts.removeAll(QString());
    return parts.join(u", "_s);
}

std::optional<QString> lastPlayText(const Game &game)
{
    if (game.state != GameState::Live || !game.lastPlay || game.lastPlay->text.isEmpty())
        return std::nullopt;
    const League *league = League::byId(game.leagueId);
    // An unknown league counts as not football and gets no last-play text.
    if (!league || league->kind != League::Kind::Football)
        return std::nullopt;
    return Bidi::isolated(game.lastPlay->text);
}

std::optional<int> percent(double chance)
{
    const double scaled = std::round(chance * 100); // std::round takes halves away from zero
    // The range is checked on the double before the cast, because converting NaN, infinity or an
    // out-of-range value to int is undefined; 0.625 gives 62.5, rounded to 63.
    if (!std::isfinite(scaled) || scaled < double(std::numeric_limits<int>::min())
        || scaled > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(scaled);
}

std::vector<Chip> chips(const Game &game, const std::vector<Odds> &odds)
{
    std::vector<Chip> chips;
    chips.reserve(odds.size());
    for (const Odds &market : odds) {
        const std::optional<int> away = percent(market.away);
        const std::optional<int> home = percent(market.home);
        if (!away || !home)
            continue; // the tooltip shows both sides, so both must be numbers
        // Compares the raw values, not the rounded percents, and a tie goes to away: 0.5 against
        // 0.5 names the away side.
        const bool awayLeads = market.away >= market.home;
        // The feed's abbreviations cannot move the percentages drawn after them.
        const QString awayName = Bidi::isolated(game.away.team.abbreviation);
        const QString homeName = Bidi::isolated(game.home.team.abbreviation);
        const QString name = toString(market.source);
        // With away BOS at 0.625 and home MIA at 0.375, chance reads "BOS 63%" and the tooltip
        // gives both sides, 63% and 38%, after the market name.
        chips.push_back(Chip{
            market.source,
            name,
            (awayLeads ? awayName : homeName) + u' ' + QString::number(awayLeads ? *away : *home) + u'%',
            u"Implied win chance on "_s + name + u": "_s + awayName + u' ' + QString::number(*away) + u"%, "_s
                + homeName + u' ' + QString::number(*home) + u'%',
            market.url,
        });
    }
    return chips;
}

Color chartGlyphColor(bool charted)
{
    return charted ? Color::semantic(Color::Role::Accent)
                   : Color::semantic(Color::Role::SecondaryLabel).withOpacity(0.6);
}

} // namespace GameRowLogic
