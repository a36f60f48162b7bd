/*
 * Checks the built-in team table and its map of balldontlie ids: which leagues each holds, how
 * every list is sorted, that each team carries colours and one unique number, and a few fixed
 * rows. Team::builtIn() maps a league key to a vector of Team. Team::balldontlieIds() maps the
 * same key to a hash from a team's id to a number, and the tests read both side by side.
 */
#include "model/team.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(TeamTable, HoldsNflAndNbaOnly)
{
    EXPECT_EQ(Team::builtIn().value(u"nfl"_s).size(), 32u);
    EXPECT_EQ(Team::builtIn().value(u"nba"_s).size(), 30u);
    EXPECT_FALSE(Team::builtIn().contains(u"nhl"_s));
    // The id map has exactly two league keys, the same two the table holds.
    EXPECT_EQ(Team::balldontlieIds().size(), 2);
}

TEST(TeamTable, ListsAreInPlainStringOrderOfDisplayName)
{
    for (const QString &league : {u"nfl"_s, u"nba"_s}) {
        const std::vector<Team> &teams = Team::builtIn()[league];
        // The loop starts at 1 so each row is compared with the row before. QString's operator<
        // compares UTF-16 code units, so "LA Clippers" sorts before "Los Angeles Lakers" because
        // 'A' comes before 'o'.
        for (size_t i = 1; i < teams.size(); ++i)
            EXPECT_LT(teams[i - 1].displayName, teams[i].displayName) << league.toStdString() << " row " << i;
    }
}

TEST(TeamTable, EveryTeamHasColoursAndExactlyOneBalldontlieId)
{
    for (const QString &league : {u"nfl"_s, u"nba"_s}) {
        const std::vector<Team> &teams = Team::builtIn()[league];
        const QHash<QString, qint64> &ids = Team::balldontlieIds()[league];
        // Equal sizes, every team id found below, and as many distinct numbers as teams together
        // make the map one-to-one with the list.
        EXPECT_EQ(static_cast<size_t>(ids.size()), teams.size());
        QSet<qint64> seen;
        for (const Team &team : teams) {
            EXPECT_TRUE(ids.contains(team.id)) << team.displayName.toStdString();
            seen.insert(ids.value(team.id));
            // The ASSERT ends the test on a missing colour, so the dereferences below never touch
            // an empty optional.
            ASSERT_TRUE(team.color && team.altColor);
            EXPECT_EQ(team.color->size(), 6);
            EXPECT_EQ(*team.color, team.color->toLower());
            // Built-in teams carry no logo.
            EXPECT_FALSE(team.logo.has_value());
        }
        EXPECT_EQ(static_cast<size_t>(seen.size()), teams.size());
    }
}

TEST(TeamTable, NbaBalldontlieIdsRunOneToThirtyInTableOrder)
{
    const std::vector<Team> &teams = Team::builtIn()[u"nba"_s];
    // Row i, counted from zero, must map to i + 1: the first row maps to 1 and the thirtieth to
    // 30.
    for (size_t i = 0; i < teams.size(); ++i)
        EXPECT_EQ(Team::balldontlieIds()[u"nba"_s].value(teams[i].id), qint64(i + 1));
}

TEST(TeamTable, SpotChecks)
{
    const std::vector<Team> &nfl = Team::builtIn()[u"nfl"_s];
    const std::vector<Team> &nba = Team::builtIn()[u"nba"_s];
    // Compared whole through Team's operator==. The trailing braces leave logo empty.
    EXPECT_EQ(nfl.front(), (Team{u"22"_s, u"ARI"_s, u"Arizona Cardinals"_s, u"Cardinals"_s, u"a40227"_s, u"ffffff"_s, {}}));
    EXPECT_EQ(nfl.back(), (Team{u"28"_s, u"WSH"_s, u"Washington Commanders"_s, u"Commanders"_s, u"5a1414"_s, u"ffb612"_s, {}}));
    EXPECT_EQ(nba.back().id, u"27"_s);
    EXPECT_EQ(nba.back().abbreviation, u"WSH"_s);
    EXPECT_EQ(nba[12].displayName, u"LA Clippers"_s);
    EXPECT_EQ(nba[13].displayName, u"Los Angeles Lakers"_s);
    EXPECT_EQ(nfl[17].displayName, u"Los Angeles Chargers"_s);
    EXPECT_EQ(nfl[18].displayName, u"Los Angeles Rams"_s);
    // The nfl numbers do not follow table order: id "22", the first row, maps to 33, while id "17"
    // maps to 1.
    EXPECT_EQ(Team::balldontlieIds()[u"nfl"_s].value(u"22"_s), 33);
    EXPECT_EQ(Team::balldontlieIds()[u"nfl"_s].value(u"17"_s), 1);
}
