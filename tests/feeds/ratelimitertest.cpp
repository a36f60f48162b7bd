#include "feeds/ratelimiter.h"

#include "support/samplegames.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class RateLimiterTest : public ::testing::Test
{
protected:
    FixedClock clock{Sample::utc(2024, 11, 10, 18, 0)};
};

} // namespace

TEST_F(RateLimiterTest, BudgetOfTwoGrantsTwiceAMinute)
{
    RateLimiter limiter(2, clock);
    EXPECT_TRUE(limiter.take());
    clock.advanceMSecs(400);
    EXPECT_TRUE(limiter.take());
    clock.advanceMSecs(400);
    EXPECT_FALSE(limiter.take());

    // 59.9 s after the first grant it still counts; at 60 s it no longer does.
    clock.set(Sample::utc(2024, 11, 10, 18, 0).addMSecs(59900));
    EXPECT_FALSE(limiter.take());
    clock.set(Sample::utc(2024, 11, 10, 18, 1));
    EXPECT_TRUE(limiter.take());
    // The second grant (at 0.4 s) still fills the window.
    EXPECT_FALSE(limiter.take());
    clock.set(Sample::utc(2024, 11, 10, 18, 1).addMSecs(400));
    EXPECT_TRUE(limiter.take());
}

TEST_F(RateLimiterTest, RefusalsAreNotCounted)
{
    RateLimiter limiter(1, clock);
    EXPECT_TRUE(limiter.take());
    for (int second = 1; second < 60; second += 7) {
        clock.set(Sample::utc(2024, 11, 10, 18, 0).addSecs(second));
        EXPECT_FALSE(limiter.take()) << second;
    }
    clock.set(Sample::utc(2024, 11, 10, 18, 1));
    EXPECT_TRUE(limiter.take());
}

TEST_F(RateLimiterTest, BudgetBelowOneIsOne)
{
    for (const qint64 budget : {qint64(0), qint64(-3), std::numeric_limits<qint64>::min()}) {
        RateLimiter limiter(budget, clock);
        EXPECT_EQ(limiter.perMinute(), 1);
        EXPECT_TRUE(limiter.take());
        EXPECT_FALSE(limiter.take());
    }
}

TEST_F(RateLimiterTest, LargeBudgetGrantsThatManyInOneInstant)
{
    RateLimiter limiter(60, clock);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(limiter.take()) << i;
    EXPECT_FALSE(limiter.take());
}

TEST_F(RateLimiterTest, ClockSetBackDoesNotStrandOldStamps)
{
    RateLimiter limiter(2, clock);
    EXPECT_TRUE(limiter.take());
    clock.advance(-3600);
    EXPECT_TRUE(limiter.take());
    EXPECT_FALSE(limiter.take());
    // Back at the first stamp plus 30 s: the stamp written an hour earlier on the clock
    // has left the window, though it was recorded after a stamp that has not.
    clock.advance(3600 + 30);
    EXPECT_TRUE(limiter.take());
}
