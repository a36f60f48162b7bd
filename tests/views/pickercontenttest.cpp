/*
 * Checks the team picker's pure helpers: how a query filters teams, which state the list shows
 * (spinner, rows or message), the header title, and the order and text of the followed chips.
 * Three fixed teams serve every case, chosen so that "ne" matches one team by name, one by
 * abbreviation prefix, and misses the third, whose abbreviation holds "ne" only past its start.
 * Search cases are parameterized and compare the kept abbreviations in order.
 */
#include "views/pickercontent.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using PickerContent::Chip;
using PickerContent::List;

namespace {

// The last three fields stay empty, so teams differ only in id, abbreviation and display name.
Team team(const QString &id, const QString &abbreviation, const QString &displayName)
{
    return Team{id, abbreviation, displayName, displayName, std::nullopt, std::nullopt, std::nullopt};
}

// "Tennessee" holds "ne" inside the name, so this team is kept by the name-contains rule.
const Team s_tennessee = team(u"10"_s, u"TEN"_s, u"Tennessee Titans"_s);
// Its name lacks "ne", so only its abbreviation's prefix keeps it.
const Team s_patriots = team(u"17"_s, u"NE"_s, u"Patriots"_s);
// "ne" only further in its abbreviation, not in its name.
const Team s_cardinals = team(u"22"_s, u"ANE"_s, u"Arizona Cardinals"_s);
// Expected results list teams in this order, so the filter must keep the input order.
const std::vector<Team> s_teams = {s_tennessee, s_patriots, s_cardinals};

// Maps teams to abbreviations, so a failure prints short, readable lists.
std::vector<QString> abbreviations(const std::vector<Team> &teams)
{
    std::vector<QString> out;
    for (const Team &each : teams)
        out.push_back(each.abbreviation);
    return out;
}

// One search: the test name, the raw query, and the abbreviations expected, in order.
struct SearchCase
{
    const char *name;
    QString query;
    std::vector<QString> kept;
};
QUENZO_PRINT_CASE_BY_NAME(SearchCase)

class Search : public testing::TestWithParam<SearchCase>
{
};

TEST_P(Search, KeepsNameContainsOrAbbreviationPrefixInOrder)
{
    // Comparing whole vectors checks order and count as well as membership.
    EXPECT_EQ(abbreviations(PickerContent::filtered(s_teams, GetParam().query)), GetParam().kept);
}

// Trace for "ne": TEN kept by its name, NE kept by its abbreviation prefix, ANE dropped; case and
// surrounding blanks or tabs do not change this.
INSTANTIATE_TEST_SUITE_P(
    Picker, Search,
    testing::Values(SearchCase{"LowerCase", u"ne"_s, {u"TEN"_s, u"NE"_s}},
                    SearchCase{"UpperCase", u"NE"_s, {u"TEN"_s, u"NE"_s}},
                    SearchCase{"MixedCaseWithBlanksAround", u" \tnE\t "_s, {u"TEN"_s, u"NE"_s}},
                    SearchCase{"Empty", u""_s, {u"TEN"_s, u"NE"_s, u"ANE"_s}},
                    SearchCase{"OnlySpaces", u"   "_s, {u"TEN"_s, u"NE"_s, u"ANE"_s}},
                    // A line break is no blank: it stays in the text, which no name holds.
                    SearchCase{"LineBreakIsNotTrimmed", u"ne\n"_s, {}},
                    SearchCase{"InsideTheName", u"cardinal"_s, {u"ANE"_s}},
                    SearchCase{"AbbreviationPrefixWithoutTheName", u"ane"_s, {u"ANE"_s}},
                    SearchCase{"NoMatch", u"xyz"_s, {}}));

// The spinner needs both an empty list and a load in progress.
TEST(PickerList, SpinnerOnlyWhileLoadingWithNothingLoaded)
{
    EXPECT_EQ(PickerContent::list({}, true, u""_s).state, List::State::Spinner);
    // A list already there stays while another load runs.
    EXPECT_EQ(PickerContent::list(s_teams, true, u""_s).state, List::State::Rows);
}

// The league row needs a query that is exactly empty, not merely blank after trimming.
TEST(PickerList, LeagueRowOnlyForAnEmptyQuery)
{
    const List all = PickerContent::list(s_teams, false, u""_s);
    EXPECT_EQ(all.state, List::State::Rows);
    EXPECT_TRUE(all.showsLeagueRow);
    EXPECT_EQ(all.teams, s_teams);

    // Blanks only: every team, but the league row goes, as the untrimmed query is not empty.
    const List blanks = PickerContent::list(s_teams, false, u"  "_s);
    EXPECT_EQ(blanks.state, List::State::Rows);
    EXPECT_FALSE(blanks.showsLeagueRow);
    EXPECT_EQ(blanks.teams, s_teams);
}

// An empty list with no load running reads as a failed load, whatever the query; a loaded list
// that matches nothing gets its own message.
TEST(PickerList, MessagesForAFailedLoadAndForNoMatches)
{
    const List failed = PickerContent::list({}, false, u""_s);
    EXPECT_EQ(failed.state, List::State::Message);
    EXPECT_FALSE(failed.showsLeagueRow);
    EXPECT_EQ(failed.message, u"Couldn't load teams."_s);

    const List failedSearch = PickerContent::list({}, false, u"ne"_s);
    EXPECT_EQ(failedSearch.message, u"Couldn't load teams."_s);

    const List none = PickerContent::list(s_teams, false, u"xyz"_s);
    EXPECT_EQ(none.state, List::State::Message);
    EXPECT_FALSE(none.showsLeagueRow);
    EXPECT_EQ(none.message, u"No matches."_s);
}

// The title depends only on the flag, which is true once any league or any team is followed.
TEST(PickerHeader, TitleFollowsWhetherAnythingIsFollowed)
{
    EXPECT_FALSE(PickerContent::isAnythingFollowed({}, {}));
    EXPECT_EQ(PickerContent::title(false), u"Pick teams or leagues"_s);
    EXPECT_TRUE(PickerContent::isAnythingFollowed({}, {u"nfl"_s}));
    EXPECT_TRUE(PickerContent::isAnythingFollowed({FollowedTeam{u"nba"_s, s_patriots}}, {}));
    EXPECT_EQ(PickerContent::title(true), u"Following"_s);
}

// League chips come first, in the order of the followed league ids, skipping an id with no known
// league ("xfl" here), then team chips in followed order, each with an id of league id, a colon
// and team id.
TEST(PickerChips, LeaguesFirstThenTeamsEachInFollowedOrder)
{
    const std::vector<FollowedTeam> followed = {FollowedTeam{u"nfl"_s, s_tennessee}, FollowedTeam{u"xfl"_s, s_patriots}};
    const std::vector<Chip> chips = PickerContent::chips(followed, {u"nba"_s, u"xfl"_s, u"nfl"_s});

    ASSERT_EQ(chips.size(), 4u);
    // An unknown league id gets no league chip.
    EXPECT_EQ(chips[0].kind, Chip::Kind::League);
    EXPECT_EQ(chips[0].id, u"nba"_s);
    EXPECT_EQ(chips[0].text, u"NBA"_s);
    EXPECT_EQ(chips[0].toolTip, u"Unfollow all NBA games"_s);
    EXPECT_EQ(chips[1].id, u"nfl"_s);
    EXPECT_EQ(chips[1].toolTip, u"Unfollow all NFL games"_s);

    EXPECT_EQ(chips[2].kind, Chip::Kind::Team);
    EXPECT_EQ(chips[2].id, u"nfl:10"_s);
    EXPECT_EQ(chips[2].text, u"TEN"_s);
    EXPECT_EQ(chips[2].toolTip, u"Unfollow Tennessee Titans"_s);
    ASSERT_TRUE(chips[2].league);
    EXPECT_EQ(chips[2].league->id, u"nfl"_s);

    // A team of a league not in the table still shows, but has no league to unfollow it in.
    EXPECT_EQ(chips[3].id, u"xfl:17"_s);
    EXPECT_EQ(chips[3].league, std::nullopt);
    EXPECT_EQ(chips[3].team, followed[1]);
}

// The first offered league is expected to be NFL, which gives this text.
TEST(PickerChips, LeagueRowText)
{
    EXPECT_EQ(PickerContent::leagueRowText(League::offered().front()), u"All NFL games"_s);
}

} // namespace
