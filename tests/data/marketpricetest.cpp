#include "data/marketprice.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

struct PriceCase
{
    const char *name;
    std::optional<double> bid;
    std::optional<double> ask;
    std::optional<double> last;
    std::optional<double> implied;
};
QUENZO_PRINT_CASE_BY_NAME(PriceCase)

class MarketPriceRule : public ::testing::TestWithParam<PriceCase>
{
};

} // namespace

TEST_P(MarketPriceRule, Implied)
{
    const PriceCase &c = GetParam();
    const std::optional<double> implied = MarketPrice::implied(c.bid, c.ask, c.last);
    ASSERT_EQ(implied.has_value(), c.implied.has_value());
    if (implied) {
        EXPECT_DOUBLE_EQ(*implied, *c.implied);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MarketPriceRule,
    ::testing::Values(PriceCase{"TightBookGivesMidpoint", 0.40, 0.50, std::nullopt, 0.45},
                      PriceCase{"WideSpreadFallsBackToLast", 0.40, 0.51, 0.70, 0.70},
                      PriceCase{"NominalTenthOverInDoubles", 0.45, 0.55, 0.52, 0.52},
                      PriceCase{"NominalTenthWithinInDoubles", 0.40, 0.50, 0.99, 0.45},
                      PriceCase{"ZeroBidFallsBackToLast", 0.0, 0.10, 0.30, 0.30},
                      PriceCase{"AskOfOneFallsBackToLast", 0.95, 1.0, 0.97, 0.97},
                      PriceCase{"CrossedBookWithoutLast", 0.55, 0.50, std::nullopt, std::nullopt},
                      PriceCase{"NoBidUsesLast", std::nullopt, 0.50, 0.60, 0.60},
                      PriceCase{"LastOfOneIsNoPrice", std::nullopt, std::nullopt, 1.0, std::nullopt},
                      PriceCase{"LastOfZeroIsNoPrice", std::nullopt, std::nullopt, 0.0, std::nullopt},
                      PriceCase{"NothingAtAll", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                      PriceCase{"EqualBidAndAsk", 0.50, 0.50, std::nullopt, 0.50},
                      PriceCase{"NanBidFallsThrough", notANumber, 0.50, 0.42, 0.42},
                      PriceCase{"NanAskFallsThrough", 0.40, notANumber, 0.42, 0.42},
                      PriceCase{"NanLastIsNoPrice", std::nullopt, std::nullopt, notANumber, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });
