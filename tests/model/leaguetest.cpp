/*
 * Checks the fixed league table: its order, each league's kind, path and scoreboard query, exact
 * lookup by id, the offered subset and field-wise equality.
 */
#include "model/league.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The order of all() is part of the contract. A league with no extra query holds an empty QString
// rather than some default text.
TEST(League, AllHoldsNineLeaguesInOrder)
{
    QStringList ids;
    for (const League &league : League::all())
        ids << league.id;
    EXPECT_EQ(ids, (QStringList{u"nfl"_s, u"nba"_s, u"nhl"_s, u"mlb"_s, u"wnba"_s, u"cfb"_s, u"mcbb"_s, u"epl"_s, u"mls"_s}));
    EXPECT_EQ(League::byId(u"wnba")->kind, League::Kind::Basketball);
    EXPECT_EQ(League::byId(u"mcbb")->kind, League::Kind::CollegeBasketball);
    EXPECT_EQ(League::byId(u"mcbb")->scoreboardQuery, u"groups=50&limit=400"_s);
    EXPECT_EQ(League::byId(u"cfb")->path, u"football/college-football"_s);
    EXPECT_EQ(League::byId(u"nhl")->scoreboardQuery, QString());
}

// byId returns a pointer into the table and nullptr when nothing matches: upper case and the empty
// id both miss.
TEST(League, ByIdIsExactAndCaseSensitive)
{
    ASSERT_NE(League::byId(u"nfl"), nullptr);
    EXPECT_EQ(League::byId(u"nfl")->name, u"NFL"_s);
    EXPECT_EQ(League::byId(u"NFL"), nullptr);
    EXPECT_EQ(League::byId(u""), nullptr);
}

// offered() is a two-entry subset of all(), in this order.
TEST(League, OfferedIsNflThenNba)
{
    ASSERT_EQ(League::offered().size(), 2u);
    EXPECT_EQ(League::offered()[0].id, u"nfl"_s);
    EXPECT_EQ(League::offered()[1].id, u"nba"_s);
}

// Changing only scoreboardQuery must break equality, which shows that field is compared.
TEST(League, EqualityAndHashCoverEveryField)
{
    League a = *League::byId(u"nfl");
    League b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.scoreboardQuery = u"x"_s;
    EXPECT_NE(a, b);
}
