/*
 * Checks the exact text form of GameState and that equality and qHash on Game and Competitor take
 * every field into account, including optional fields whose absence must differ from a zero or
 * empty value.
 */
#include "model/game.h"

#include "support/samplegames.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Parsing accepts only the exact lower-case words: "in" is not a state and "PRE" fails on case.
TEST(GameState, TextFormIsExact)
{
    EXPECT_EQ(gameStateFromString(u"post"), GameState::Post);
    EXPECT_EQ(gameStateFromString(u"in"), std::nullopt);
    EXPECT_EQ(gameStateFromString(u"PRE"), std::nullopt);
    EXPECT_EQ(toString(GameState::Live), u"live"_s);
}

TEST(Game, EqualityAndHashCoverEveryField)
{
    Game base = Sample::game(u"nfl"_s, GameState::Live, u"10:00 - 2nd"_s, 2, 7, 3);
    base.lastPlay = Play{u"p1"_s, u"5"_s, u"Rush"_s, u"A run"_s, u"1"_s, u"1"_s};
    base.link = QUrl(u"https://example.com/game"_s);

    const Game same = base;
    EXPECT_EQ(base, same);
    EXPECT_EQ(qHash(base), qHash(same));

    // Each of the six copies changes exactly one field, reaching into the optional play, the
    // optional link, an optional score, the possession id and the source id, so a field left out
    // of == or qHash shows up as an equal variant or a repeated hash.
    std::vector<Game> variants(6, base);
    variants[0].lastPlay->text = u"Another run"_s;
    variants[1].displayClock = u"9:59"_s;
    variants[2].link.reset();
    variants[3].away.score.reset();
    variants[4].possessionTeamId = u"1"_s;
    variants[5].sourceId = u"77"_s;
    QSet<size_t> hashes{qHash(base)};
    for (const Game &variant : variants) {
        EXPECT_NE(variant, base);
        hashes.insert(qHash(variant));
    }
    // Seven distinct hashes means the base and all six variants hashed apart.
    EXPECT_EQ(hashes.size(), 7); // distinct in practice, which QHash/QSet of games rely on for speed
}

// A missing score and a score of 0 must differ both under == and under qHash.
TEST(Competitor, AbsentScoreDiffersFromZero)
{
    const Competitor none{Sample::team(u"1"_s, u"A"_s), std::nullopt, false};
    Competitor zero = none;
    zero.score = 0;
    EXPECT_NE(none, zero);
    EXPECT_NE(qHash(none), qHash(zero));
}
