/*
 * Tests TeamColor: parsing colour text into a Color, relative luminance and the contrast ratio,
 * choosing one legible accent per appearance with an optional outline ring, a swatch that carries
 * both appearances, and two distinct legible chart colours for an away and a home team. hex()
 * builds expected colours from 0xRRGGBB literals, and coloured() builds sample teams with a given
 * primary and alternate colour. Table cases name the rule they check, and the expected values
 * follow the traced thresholds.
 */
#include "views/teamcolor.h"

#include "support/samplegames.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Splits 0xRRGGBB into three bytes scaled to 0..1. For example 0x336699 gives 51/255 = 0.2,
// 102/255 = 0.4 and 153/255 = 0.6.
Color hex(quint32 value)
{
    return Color::rgb(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0);
}

// A sample team whose primary and alternate colour texts are set as given, with nullopt meaning
// absent.
Team coloured(std::optional<QString> color, std::optional<QString> altColor = std::nullopt)
{
    Team team = Sample::team(u"7"_s, u"TM"_s);
    team.color = std::move(color);
    team.altColor = std::move(altColor);
    return team;
}

struct ParseCase
{
    const char *name;
    // Input text; absent stands for a team with no colour field.
    std::optional<QString> text;
    // Expected 0xRRGGBB value; absent means the parse must fail.
    std::optional<quint32> expected;
};
QUENZO_PRINT_CASE_BY_NAME(ParseCase)

class TeamColorParseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(TeamColorParseTest, ParsesSixHexDigitsOnly)
{
    const ParseCase &c = GetParam();
    const std::optional<Color> parsed = TeamColor::color(c.text);
    if (!c.expected) {
        EXPECT_FALSE(parsed.has_value());
        return;
    }
    // Every successful parse must be fully opaque.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, hex(*c.expected));
    EXPECT_DOUBLE_EQ(parsed->alpha(), 1.0);
}

// Trimming covers tabs, spaces, the no-break space and other Unicode space characters such as
// ideographic, thin and em spaces. A trailing line break and the line separator are not trimmed.
// Inner spaces, a second number sign, a 0x prefix, five or seven digits and full-width digits all
// fail.
INSTANTIATE_TEST_SUITE_P(
    Texts, TeamColorParseTest,
    ::testing::Values(ParseCase{"bareDigits", u"1A2B3C"_s, 0x1A2B3C}, ParseCase{"numberSign", u"#1A2B3C"_s, 0x1A2B3C},
                      ParseCase{"lowerCaseWithSpacesAround", u"  #1a2b3c  "_s, 0x1A2B3C},
                      ParseCase{"tabsAround", u"\t1A2B3C\t"_s, 0x1A2B3C},
                      ParseCase{"sevenDigitsAfterNumberSign", u"#1A2B3C4"_s, std::nullopt},
                      ParseCase{"fiveDigits", u"1A2B3"_s, std::nullopt}, ParseCase{"empty", u""_s, std::nullopt},
                      ParseCase{"onlySpaces", u"   "_s, std::nullopt}, ParseCase{"absent", std::nullopt, std::nullopt},
                      ParseCase{"twoNumberSigns", u"##1A2B3"_s, std::nullopt},
                      ParseCase{"plusAndFiveDigits", u"+ABCDE"_s, 0x0ABCDE},
                      ParseCase{"minusAndFiveZeros", u"-00000"_s, 0x000000},
                      ParseCase{"minusBeforeANonZeroValue", u"-00001"_s, std::nullopt},
                      ParseCase{"plusThenMinus", u"+-0000"_s, std::nullopt},
                      ParseCase{"hexPrefix", u"0x1234"_s, std::nullopt},
                      ParseCase{"innerSpace", u"1A 2B3"_s, std::nullopt},
                      ParseCase{"trailingLineBreak", u"1A2B3C\n"_s, std::nullopt},
                      ParseCase{"noBreakSpacesAround", u"\u00A01A2B3C\u00A0"_s, 0x1A2B3C},
                      ParseCase{"ideographicAndThinSpacesAround", u"\u3000#1A2B3C\u2009\u202F"_s, 0x1A2B3C},
                      ParseCase{"emSpaceAndTabMixed", u"\u2003\t1a2b3c\t\u2003"_s, 0x1A2B3C},
                      ParseCase{"lineSeparatorIsNoSpace", u"1A2B3C\u2028"_s, std::nullopt},
                      ParseCase{"innerNoBreakSpace", u"1A\u00A02B3"_s, std::nullopt},
                      ParseCase{"fullWidthDigit", u"\uFF11A2B3C"_s, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TeamColorTest, LuminanceOfTheReferenceColours)
{
    EXPECT_DOUBLE_EQ(TeamColor::luminance(Color::black()), 0.0);
    EXPECT_DOUBLE_EQ(TeamColor::luminance(Color::white()), 1.0);
    // Reference luminances of the two bar colours; contrast tests below build on the dark one.
    EXPECT_NEAR(TeamColor::luminance(TeamColor::darkBar()), 0.01547, 1e-5);
    EXPECT_NEAR(TeamColor::luminance(TeamColor::lightBar()), 0.84959, 1e-5);
    EXPECT_DOUBLE_EQ(TeamColor::luminance(Color::semantic(Color::Role::Label)), 0.5);
}

TEST(TeamColorTest, ContrastIsSymmetricFromOneToTwentyOne)
{
    EXPECT_DOUBLE_EQ(TeamColor::contrast(Color::black(), Color::white()), 21.0);
    EXPECT_DOUBLE_EQ(TeamColor::contrast(Color::white(), Color::black()), 21.0);
    EXPECT_DOUBLE_EQ(TeamColor::contrast(hex(0x336699), hex(0x336699)), 1.0);
    EXPECT_NEAR(TeamColor::contrast(Color::black(), TeamColor::darkBar()), 1.3095, 1e-4);
}

struct AccentCase
{
    const char *name;
    std::optional<QString> color;
    std::optional<QString> altColor;
    // True for the dark appearance, false for light.
    bool dark;
    /** Absent: the secondary label colour. */
    std::optional<quint32> expected;
    // Whether the chosen colour must be drawn with a ring because it stays hard to see.
    bool needsOutline;
};
QUENZO_PRINT_CASE_BY_NAME(AccentCase)

class TeamColorAccentTest : public ::testing::TestWithParam<AccentCase>
{
};

TEST_P(TeamColorAccentTest, PicksALegibleColour)
{
    const AccentCase &c = GetParam();
    const TeamColor::Accent accent = TeamColor::accent(coloured(c.color, c.altColor), c.dark);
    EXPECT_EQ(accent.color, c.expected ? hex(*c.expected) : Color::semantic(Color::Role::SecondaryLabel));
    EXPECT_EQ(accent.needsOutline, c.needsOutline);
}

// As traced here: a legible primary is kept even when the alternate contrasts more. An illegible
// primary gives way to a legible alternate. When neither is legible, the colour with the better
// contrast is kept and gets a ring. An unparsable primary is skipped, so the alternate is tried
// first. With no usable colour at all, the secondary label colour is used without a ring.
INSTANTIATE_TEST_SUITE_P(
    Teams, TeamColorAccentTest,
    ::testing::Values(
        AccentCase{"noColours", std::nullopt, std::nullopt, true, std::nullopt, false},
        AccentCase{"unparsableColoursInLight", u"navy"_s, u"#12345"_s, false, std::nullopt, false},
        AccentCase{"darkBlackPrimaryGivesWayToALighterAlternate", u"000000"_s, u"FFB612"_s, true, 0xFFB612, false},
        AccentCase{"darkBlackPrimaryAloneStaysWithARing", u"000000"_s, std::nullopt, true, 0x000000, true},
        AccentCase{"darkNavyPrimaryGivesWayToTheAlternate", u"002244"_s, u"69BE28"_s, true, 0x69BE28, false},
        AccentCase{"darkNavyPrimaryAloneStaysWithARing", u"002244"_s, std::nullopt, true, 0x002244, true},
        // 203731 is not near black but contrasts less than 1.3; black contrasts more, so it wins.
        AccentCase{"darkLowContrastPrimaryTakesTheBetterAlternate", u"203731"_s, u"000000"_s, true, 0x000000, true},
        AccentCase{"lightYellowPrimaryGivesWayToTheAlternate", u"FFCC00"_s, u"002244"_s, false, 0x002244, false},
        AccentCase{"lightWhiteAloneStaysWithARing", u"FFFFFF"_s, std::nullopt, false, 0xFFFFFF, true},
        AccentCase{"lightLegiblePrimaryKeptOverAStrongerAlternate", u"C8102E"_s, u"000000"_s, false, 0xC8102E, false},
        AccentCase{"lightBlackPrimaryNeedsNoRing", u"000000"_s, u"FFFFFF"_s, false, 0x000000, false},
        AccentCase{"unparsablePrimaryMakesTheAlternateFirst", u"nope"_s, u"FFFFFF"_s, false, 0xFFFFFF, true},
        AccentCase{"sameColourTwiceKeepsIt", u"FFCC00"_s, u"#ffcc00"_s, false, 0xFFCC00, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TeamColorTest, SwatchCarriesTheAccentOfBothAppearances)
{
    // 9 is the side length of the square swatch. Black on white uses the primary in light and the
    // alternate in dark, and neither needs a ring.
    const ImageRun swatch = TeamColor::swatch(coloured(u"000000"_s, u"FFFFFF"_s), 9);
    EXPECT_EQ(swatch.size, QSizeF(9, 9));
    EXPECT_EQ(swatch.offset, 0);
    const auto *image = std::get_if<SwatchImage>(&swatch.image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->lightFill, hex(0x000000));
    EXPECT_FALSE(image->lightRing);
    EXPECT_EQ(image->darkFill, hex(0xFFFFFF));
    EXPECT_FALSE(image->darkRing);
}

struct ChartCase
{
    const char *name;
    std::optional<QString> awayColor;
    std::optional<QString> homeColor;
    bool dark;
    /** Absent: the neutral grey of the appearance. */
    std::optional<quint32> away;
    // Expected home colour; like away, absent means the neutral grey.
    std::optional<quint32> home;
};
QUENZO_PRINT_CASE_BY_NAME(ChartCase)

class TeamColorChartTest : public ::testing::TestWithParam<ChartCase>
{
};

TEST_P(TeamColorChartTest, PicksTwoLegibleDistinctColours)
{
    const ChartCase &c = GetParam();
    // The neutral grey is 0.62 in dark and 0.45 in light.
    const Color neutral = Color::grey(c.dark ? 0.62 : 0.45);
    const auto [away, home] = TeamColor::chartColors(coloured(c.awayColor), coloured(c.homeColor), c.dark);
    EXPECT_EQ(away, c.away ? hex(*c.away) : neutral);
    EXPECT_EQ(home, c.home ? hex(*c.home) : neutral);
}

// Traced cases: distinct legible colours are both kept. A repeat or a close colour sends home to
// the neutral grey, except where the shared colour lies within 0.3 of that grey. When neither
// colour is legible, both fall back to the grey, and an illegible away colour falls back alone.
INSTANTIATE_TEST_SUITE_P(
    Pairs, TeamColorChartTest,
    ::testing::Values(
        ChartCase{"distinctColoursKept", u"C8102E"_s, u"0B2265"_s, false, 0xC8102E, 0x0B2265},
        ChartCase{"sameColourTwiceGivesHomeTheNeutral", u"C8102E"_s, u"C8102E"_s, false, 0xC8102E, std::nullopt},
        // Light grey 0x737373 lies within 0.3 of the neutral 0.45 grey: home keeps the same colour.
        ChartCase{"sameColourNearTheNeutralStaysTheSame", u"737373"_s, u"737373"_s, false, 0x737373, 0x737373},
        ChartCase{"closeColoursGiveHomeTheNeutral", u"C8102E"_s, u"D01030"_s, false, 0xC8102E, std::nullopt},
        ChartCase{"noLegibleColourGivesBothTheNeutral", u"FFFFFF"_s, u"F0F0F0"_s, false, std::nullopt, std::nullopt},
        ChartCase{"illegibleAwayGetsTheNeutralInDark", u"000000"_s, u"FFB612"_s, true, std::nullopt, 0xFFB612}),
    [](const auto &info) { return std::string(info.param.name); });

// White is illegible in light, so away takes its navy alternate. Home's navy primary is too close
// to that, so home moves on to its red alternate.
TEST(TeamColorTest, ChartSkipsAnIllegiblePrimaryAndAHomeColourTooCloseToAway)
{
    Team away = coloured(u"FFFFFF"_s, u"0B2265"_s); // white fails in light, the alternate is legible
    Team home = coloured(u"0A2060"_s, u"C8102E"_s); // the primary is within 0.3 of the away colour
    const auto [awayColor, homeColor] = TeamColor::chartColors(away, home, false);
    EXPECT_EQ(awayColor, hex(0x0B2265));
    EXPECT_EQ(homeColor, hex(0xC8102E));
}

} // namespace
