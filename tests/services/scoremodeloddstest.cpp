#include "enginefixture.h"

#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Engine::game;

namespace {

Odds odds(Odds::Source source, double away)
{
    return Odds{source, away, 1 - away, std::nullopt};
}

class OddsRefreshTest : public EngineTest
{
protected:
    void SetUp() override { build(); }

    /** Polls these NFL games; the odds refresh ends the poll. */
    void pollGames(std::vector<Game> games) { pollWith("nfl", std::move(games)); }
};

} // namespace

TEST_F(OddsRefreshTest, AFeedThatFailsKeepsItsPreviousEntries)
{
    kalshi.queueOdds({{u"live"_s, odds(Odds::Source::Kalshi, 0.4)}});
    polymarket.queueOdds({{u"live"_s, odds(Odds::Source::Polymarket, 0.45)}});
    pollGames({game("nfl", "live", GameState::Live)});
    ASSERT_EQ(model->odds().value(u"live"_s).size(), 2u);

    // Kalshi answers empty; Polymarket prices the game and a new one.
    kalshi.queueOdds({});
    polymarket.queueOdds({{u"live"_s, odds(Odds::Source::Polymarket, 0.5)}, {u"pre"_s, odds(Odds::Source::Polymarket, 0.6)}});
    pollGames({game("nfl", "live", GameState::Live), game("nfl", "pre", GameState::Pre)});

    EXPECT_EQ(model->odds().value(u"live"_s), (std::vector<Odds>{odds(Odds::Source::Kalshi, 0.4), odds(Odds::Source::Polymarket, 0.5)}));
    EXPECT_EQ(model->odds().value(u"pre"_s), (std::vector<Odds>{odds(Odds::Source::Polymarket, 0.6)}));
    ASSERT_EQ(kalshi.oddsCalls().size(), 2u);
    EXPECT_EQ(kalshi.oddsCalls()[1].gameIds, (std::vector<QString>{u"live"_s, u"pre"_s}));
}

TEST_F(OddsRefreshTest, FinalsAndUnpricedGamesHaveNoOdds)
{
    kalshi.queueOdds({{u"g"_s, odds(Odds::Source::Kalshi, 0.4)}});
    pollGames({game("nfl", "g", GameState::Live), game("nfl", "unpriced", GameState::Live)});
    EXPECT_EQ(model->odds().keys(), QStringList{u"g"_s});

    // The feeds still price the game after it turned final.
    kalshi.queueOdds({{u"g"_s, odds(Odds::Source::Kalshi, 0.9)}});
    pollGames({game("nfl", "g", GameState::Post), game("nfl", "unpriced", GameState::Live)});
    EXPECT_TRUE(model->odds().isEmpty());
    EXPECT_EQ(kalshi.oddsCalls().back().gameIds, (std::vector<QString>{u"unpriced"_s}));
}

TEST_F(OddsRefreshTest, NoTargetsOrNoEnabledFeedEmptyTheOddsWithoutARequest)
{
    kalshi.setOdds({{u"g"_s, odds(Odds::Source::Kalshi, 0.4)}});
    pollGames({game("nfl", "g", GameState::Live)});
    ASSERT_FALSE(model->odds().isEmpty());
    kalshi.clearCalls();
    polymarket.clearCalls();

    pollGames({game("nfl", "g", GameState::Post)});
    EXPECT_TRUE(model->odds().isEmpty());

    pollGames({game("nfl", "g", GameState::Live)});
    ASSERT_FALSE(model->odds().isEmpty());
    model->setOddsEnabled({});
    kalshi.clearCalls();
    pollGames({game("nfl", "g", GameState::Live)});
    EXPECT_TRUE(model->odds().isEmpty());
    EXPECT_TRUE(kalshi.oddsCalls().empty());
}

TEST_F(OddsRefreshTest, AFeedDisabledWhileTheRequestsRunIsLeftOut)
{
    kalshi.queueOdds({{u"g"_s, odds(Odds::Source::Kalshi, 0.4)}}, 20ms);
    polymarket.queueOdds({{u"g"_s, odds(Odds::Source::Polymarket, 0.45)}}, 20ms);
    QTimer::singleShot(2ms, [this] { model->setOddsEnabled({Odds::Source::Kalshi}); });

    pollGames({game("nfl", "g", GameState::Live)});

    EXPECT_EQ(model->odds().value(u"g"_s), (std::vector<Odds>{odds(Odds::Source::Kalshi, 0.4)}));
    EXPECT_EQ(polymarket.oddsCalls().size(), 1u);
}

TEST_F(OddsRefreshTest, ThePollWaitsForTheOddsBeforeItEnds)
{
    kalshi.queueOdds({{u"g"_s, odds(Odds::Source::Kalshi, 0.4)}}, 20ms);
    source.setScoreboard(u"nfl"_s, std::vector<Game>{game("nfl", "g", GameState::Live)});
    source.setSchedule(u"nfl"_s, u"1"_s, std::vector<Game>{});
    model->start();
    EXPECT_FALSE(pause.isWaiting());
    while (!pause.isWaiting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(model->odds().value(u"g"_s), (std::vector<Odds>{odds(Odds::Source::Kalshi, 0.4)}));
}
