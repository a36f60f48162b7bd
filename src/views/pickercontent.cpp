/*
 * Works out what the team picker shows, without widgets, from the followed teams and leagues, the
 * loaded teams, the loading flag and the search query: the title, the chips of what is followed,
 * the filtered teams and the list's state.
 */
#include "pickercontent.h"

using namespace Qt::Literals::StringLiterals;

namespace PickerContent {

namespace {

bool isBlank(QChar c)
{
    // Only a space and a tab count, so line breaks at the ends survive trimming.
    return c == u' ' || c == u'\t';
}

/** Without spaces and tabs at both ends; line breaks stay. */
QString trimmedBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Both loops stop once start meets end, so an all-blank text gives an empty string.
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

bool isAnythingFollowed(const std::vector<FollowedTeam> &followed, const QStringList &followedLeagues)
{
    return !followed.empty() || !followedLeagues.isEmpty();
}

QString title(bool anythingFollowed)
{
    return anythingFollowed ? u"Following"_s : u"Pick teams or leagues"_s;
}

std::vector<Team> filtered(const std::vector<Team> &teams, const QString &query)
{
    // Example: " Bo\t" becomes "bo", which keeps a team whose display name contains "bo" or whose
    // abbreviation begins with it.
    const QString needle = trimmedBlanks(query).toLower();
    if (needle.isEmpty())
        return teams;
    std::vector<Team> out;
    for (const Team &team : teams) {
        if (team.displayName.toLower().contains(needle) || team.abbreviation.toLower().startsWith(needle))
            out.push_back(team);
    }
    return out;
}

std::vector<Chip> chips(const std::vector<FollowedTeam> &followed, const QStringList &followedLeagues)
{
    std::vector<Chip> out;
    for (const QString &id : followedLeagues) {
        const League *league = League::byId(id);
        // A followed league missing from the league table gets no chip, while a team of such a
        // league still gets one, with no league.
        if (!league)
            continue;
        out.push_back({Chip::Kind::League, id, league->name, u"Unfollow all "_s + league->name + u" games"_s, *league,
                       std::nullopt});
    }
    for (const FollowedTeam &entry : followed) {
        const League *league = League::byId(entry.leagueId);
        out.push_back({Chip::Kind::Team, entry.id(), entry.team.abbreviation, u"Unfollow "_s + entry.team.displayName,
                       league ? std::optional<League>(*league) : std::nullopt, entry});
    }
    return out;
}

QString leagueRowText(const League &league)
{
    return u"All "_s + league.name + u" games"_s;
}

List list(const std::vector<Team> &teams, bool loading, const QString &query)
{
    List out;
    // Returns the default Spinner state; once teams are loaded, they are shown even while loading
    // goes on.
    if (loading && teams.empty())
        return out;
    out.teams = filtered(teams, query);
    if (!out.teams.empty()) {
        out.state = List::State::Rows;
        // The raw query is tested here, so a query of blanks alone lists every team but hides the
        // league row.
        out.showsLeagueRow = query.isEmpty();
        return out;
    }
    out.state = List::State::Message;
    out.message = teams.empty() ? u"Couldn't load teams."_s : u"No matches."_s;
    return out;
}

} // namespace PickerContent
