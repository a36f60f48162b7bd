/*
 * Checks how the score model gathers odds from the `kalshi` and `polymarket` fakes during polls,
 * and how it fetches and caches odds histories. In `OddsRefreshTest`, each poll of NFL games ends
 * with an odds refresh, and the fakes record each request's game ids. `OddsHistoryTest` awaits
 * `oddsHistory` for a game and counts history requests across both fakes to tell cache hits from
 * fetches. `setOddsEnabled` decides which sources are asked and which results are kept, in both
 * paths.
 */
#include "enginefixture.h"

#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Engine::game;

namespace {

Odds odds(Odds::Source source, double away)
{
    // The home price is 1 − away; for example, 0.4 gives 0.6. Expected values are built with this
    // same function, so they compare equal exactly.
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
    // Both feeds priced the game, so "live" holds two entries.
    ASSERT_EQ(model->odds().value(u"live"_s).size(), 2u);

    // Kalshi answers empty; Polymarket prices the game and a new one.
    kalshi.queueOdds({});
    polymarket.queueOdds({{u"live"_s, odds(Odds::Source::Polymarket, 0.5)}, {u"pre"_s, odds(Odds::Source::Polymarket, 0.6)}});
    pollGames({game("nfl", "live", GameState::Live), game("nfl", "pre", GameState::Pre)});

    // Kalshi's empty answer keeps its earlier 0.4, while Polymarket's entry is replaced by 0.5.
    // Entries are listed Kalshi first.
    EXPECT_EQ(model->odds().value(u"live"_s), (std::vector<Odds>{odds(Odds::Source::Kalshi, 0.4), odds(Odds::Source::Polymarket, 0.5)}));
    EXPECT_EQ(model->odds().value(u"pre"_s), (std::vector<Odds>{odds(Odds::Source::Polymarket, 0.6)}));
    ASSERT_EQ(kalshi.oddsCalls().size(), 2u);
    // The second request asks for both games still in play, "live" and "pre", in poll order.
    EXPECT_EQ(kalshi.oddsCalls()[1].gameIds, (std::vector<QString>{u"live"_s, u"pre"_s}));
}

TEST_F(OddsRefreshTest, FinalsAndUnpricedGamesHaveNoOdds)
{
    kalshi.queueOdds({{u"g"_s, odds(Odds::Source::Kalshi, 0.4)}});
    pollGames({game("nfl", "g", GameState::Live), game("nfl", "unpriced", GameState::Live)});
    // A game no feed priced gets no key.
    EXPECT_EQ(model->odds().keys(), QStringList{u"g"_s});

    // The feeds still price the game after it turned final.
    kalshi.queueOdds({{u"g"_s, odds(Odds::Source::Kalshi, 0.9)}});
    pollGames({game("nfl", "g", GameState::Post), game("nfl", "unpriced", GameState::Live)});
    // The final game's odds are dropped even though the feed priced it, and the request leaves it
    // out.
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

    // With the only game final, nothing is left to price, and the odds are emptied.
    pollGames({game("nfl", "g", GameState::Post)});
    EXPECT_TRUE(model->odds().isEmpty());

    pollGames({game("nfl", "g", GameState::Live)});
    ASSERT_FALSE(model->odds().isEmpty());
    // With no source enabled, the odds are emptied and no request is sent.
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
    // The source switch lands at 2 ms, while both 20 ms answers are pending. Polymarket was asked
    // once, yet its answer is left out.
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
    // `start()` runs the first poll, which includes the 20 ms odds request.
    model->start();
    EXPECT_FALSE(pause.isWaiting());
    while (!pause.isWaiting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(model->odds().value(u"g"_s), (std::vector<Odds>{odds(Odds::Source::Kalshi, 0.4)}));
}

// Histories

namespace {

std::vector<OddsPoint> series(const QDateTime &from, int points)
{
    std::vector<OddsPoint> out;
    // Points are 60 s apart, and the value rises by 0.001 each; for example, 3 points give 0.400,
    // 0.401 and 0.402.
    for (int i = 0; i < points; ++i)
        out.push_back(OddsPoint{from.addSecs(60 * i), 0.4 + 0.001 * i});
    return out;
}

class OddsHistoryTest : public EngineTest
{
protected:
    void SetUp() override { build(); }

    // Runs the model's history task to completion and returns its result.
    ScoreModel::OddsHistory history(const Game &game) { return awaitTask(model->oddsHistory(game)); }

    // Each fetch asks both feeds, so one uncached history call adds 2.
    size_t requests() const { return kalshi.historyCalls().size() + polymarket.historyCalls().size(); }

    Game liveGame = game("nfl", "g", GameState::Live);
};

} // namespace

TEST_F(OddsHistoryTest, KeepsOnlySeriesOfTwoPointsOrMore)
{
    kalshi.setHistory(u"g"_s, series(clock.now(), 1));
    polymarket.setHistory(u"g"_s, series(clock.now(), 20));

    const ScoreModel::OddsHistory result = history(liveGame);

    // Kalshi's single point is dropped, and only Polymarket's 20-point series is kept.
    EXPECT_EQ(result, (ScoreModel::OddsHistory{{Odds::Source::Polymarket, series(clock.now(), 20)}}));
}

TEST_F(OddsHistoryTest, TheWindowIsTheGameOnceItIsUnderWayElseTheLastDay)
{
    Game late = game("nfl", "late", GameState::Pre);
    late.date = clock.now().addSecs(-60);
    history(late);
    ASSERT_EQ(kalshi.historyCalls().size(), 1u);
    // A pre-game whose start time passed 60 s ago still gets the last day, 86400 s back from now.
    EXPECT_EQ(kalshi.historyCalls()[0].since, clock.now().addSecs(-86400));

    history(liveGame);
    ASSERT_EQ(kalshi.historyCalls().size(), 2u);
    // A live game's window starts 900 s before its start time.
    EXPECT_EQ(kalshi.historyCalls()[1].since, liveGame.date.addSecs(-900));
}

TEST_F(OddsHistoryTest, AFetchIsCachedForAMinute)
{
    kalshi.setHistory(u"g"_s, series(clock.now(), 3));
    const auto first = history(liveGame);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(requests(), 2u);

    // At 30 s the cached result is returned with no request. At 61 s both feeds are asked again.
    clock.advance(30);
    EXPECT_EQ(history(liveGame), first);
    EXPECT_EQ(requests(), 2u);

    clock.advance(31);
    history(liveGame);
    EXPECT_EQ(requests(), 4u);
}

TEST_F(OddsHistoryTest, AnEmptyFetchReturnsNothingAndStoresNothing)
{
    // The queued series answers only the first fetch, as this test expects. The fetch after the
    // cache expires comes back empty.
    kalshi.queueHistory(u"g"_s, series(clock.now(), 3));
    history(liveGame);

    clock.advance(61);
    EXPECT_TRUE(history(liveGame).empty());
    // Nothing new was stored: the next call asks again.
    clock.advance(1);
    // The empty result was not cached, so even 1 s later another request is sent.
    history(liveGame);
    EXPECT_EQ(kalshi.historyCalls().size(), 3u);
}

TEST_F(OddsHistoryTest, AFetchForgetsOnlyEntriesTenMinutesOld)
{
    Game other = game("nfl", "other", GameState::Live);
    kalshi.setHistory(u"g"_s, series(clock.now(), 3));
    kalshi.setHistory(u"other"_s, series(clock.now(), 4));
    history(liveGame);
    clock.advance(30);
    // Fetching another game does not drop the first game's 30 s old entry.
    history(other);
    clock.advance(29);
    // The first entry is 59 s old and survived the second fetch.
    history(liveGame);
    EXPECT_EQ(kalshi.historyCalls().size(), 2u);
}

TEST_F(OddsHistoryTest, DisabledSourcesAreLeftOutEvenFromTheCache)
{
    kalshi.setHistory(u"g"_s, series(clock.now(), 3));
    polymarket.setHistory(u"g"_s, series(clock.now(), 3));
    ASSERT_EQ(history(liveGame).size(), 2u);

    // The cache still holds both sources, but only the enabled one is returned, with no new
    // request.
    model->setOddsEnabled({Odds::Source::Kalshi});
    clock.advance(10);
    const auto cached = history(liveGame);
    EXPECT_EQ(cached.size(), 1u);
    EXPECT_TRUE(cached.contains(Odds::Source::Kalshi));
    EXPECT_EQ(requests(), 2u);

    // With every source off, the result is empty and no request is made, even after the cache has
    // expired.
    model->setOddsEnabled({});
    clock.advance(60);
    EXPECT_TRUE(history(liveGame).empty());
    EXPECT_EQ(requests(), 2u);
}
