/*
 * Tests MenuTitle, which turns a Game, an optional Flash, a dark-appearance flag and the current
 * time into an AttributedText, a sequence of text and image runs. Helpers build sample games and
 * expected runs in the same fonts and colours that build uses; the table in titleCases is then
 * compared with build's output run by run. Further tests check the ink colour chosen for an
 * inverted flash, the dimmed form that stale produces, and the pixels that result when a title is
 * measured and drawn into a QImage with a palette.
 */
#include "menubar/menutitle.h"

#include "support/samplegames.h"
#include "support/screenshots.h"
#include "views/teamcolor.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

using Flash = MenuTitle::Flash;

// One fixed instant passed both to every build call and to menuBarStatus, so the status text in an
// expected title is the same string build computes.
const QDateTime s_now = Sample::utc(2026, 12, 13, 18, 0);

Color label()
{
    return Color::semantic(Color::Role::Label);
}

Color orange()
{
    return Color::semantic(Color::Role::SystemOrange);
}

// A run in MenuTitle::font with no background, in the label colour unless a foreground is given.
TextRun regular(const QString &text, Color foreground = label())
{
    return TextRun{text, MenuTitle::font, foreground, std::nullopt};
}

// A run in MenuTitle::bold; only flashed sides use it, optionally with the accent behind them.
TextRun bold(const QString &text, Color foreground = label(), std::optional<Color> background = std::nullopt)
{
    return TextRun{text, MenuTitle::bold, foreground, background};
}

// The status run is derived from the game itself at s_now, in MenuTitle::small, so expectations
// need not hard-code the status string.
TextRun status(const Game &game, Color foreground = label())
{
    return TextRun{game.menuBarStatus(s_now), MenuTitle::small, foreground, std::nullopt};
}

// Flattens single runs and whole AttributedTexts, in order, into one text, so a shared prefix such
// as basketballTeams can be reused inside larger expectations.
AttributedText runs(std::initializer_list<std::variant<Run, AttributedText>> parts)
{
    AttributedText text;
    for (const auto &part : parts) {
        // get_if yields null when the part holds an AttributedText, so the else branch may take
        // that alternative with std::get.
        if (const auto *run = std::get_if<Run>(&part))
            text.append(*run);
        else
            text.append(std::get<AttributedText>(part));
    }
    return text;
}

/** KC at BUF, NFL, in the second quarter, 21 to 17, BUF with the ball; the teams carry colours. */
Game liveFootball()
{
    // The last two numbers are the away and home scores, which the expectations show as "KC 21"
    // and "BUF 17".
    Game game = Sample::game(u"nfl"_s, GameState::Live, u"10:25 - 2nd Quarter"_s, 2, 21, 17);
    // The first colour is the one the dark-appearance inverted flash puts behind KC, as
    // TheInvertedRunHasTheAccentBackground checks with E31837.
    game.away.team = Team{u"12"_s, u"KC"_s, u"Kansas City Chiefs"_s, u"Chiefs"_s, u"E31837"_s, u"FFB612"_s, {}};
    game.home.team = Team{u"2"_s, u"BUF"_s, u"Buffalo Bills"_s, u"Bills"_s, u"00338D"_s, u"D50A0A"_s, {}};
    // The possession id matches BUF's team id, so the ball is drawn after the home side.
    game.possessionTeamId = u"2"_s;
    return game;
}

Game preGame()
{
    // With the state set to Pre and both scores cleared, the title shows bare abbreviations joined
    // by " @ " instead of scores.
    Game game = liveFootball();
    game.state = GameState::Pre;
    game.shortDetail = u"12/13 - 8:30 PM EST"_s;
    game.period = 0;
    game.away.score.reset();
    game.home.score.reset();
    return game;
}

/** A live NBA game: no possession ball ever. */
Game liveBasketball()
{
    // Only the league and clock change; possessionTeamId is still set, so the missing ball comes
    // from the league alone.
    Game game = liveFootball();
    game.leagueId = u"nba"_s;
    game.shortDetail = u"5:12 - 3rd Quarter"_s;
    game.period = 3;
    return game;
}

// ---------------------------------------------------------------------------------------------
// Inline images

TEST(MenuTitleTest, InlineImagesHaveTheirSizesAndSitOnTheCapHeight)
{
    // Every inline image is vertically placed relative to the cap height, so a zero height would
    // make the offset checks meaningless.
    const double cap = Fonts::capHeight(MenuTitle::font);
    ASSERT_GT(cap, 0);

    // Each helper must yield exactly one run; std::get throws bad_variant_access if that run is
    // not an ImageRun.
    const auto only = [](const AttributedText &text) {
        EXPECT_EQ(text.runs().size(), 1u);
        return std::get<ImageRun>(text.runs().front());
    };
    const ImageRun gap = only(MenuTitle::gap(6));
    // A gap is a blank image of the given width, one point high, with no offset.
    EXPECT_EQ(gap, (ImageRun{QSizeF(6, 1), 0, BlankImage{}}));

    const Team team = liveFootball().away.team;
    const ImageRun swatch = only(MenuTitle::swatch(team));
    EXPECT_EQ(swatch.size, QSizeF(9, 9));
    // The offset centres the 9-point disc on the cap height: with a cap height of 10 it is (10 -
    // 9) / 2 = 0.5.
    EXPECT_DOUBLE_EQ(swatch.offset, (cap - 9) / 2);
    EXPECT_EQ(swatch.image, TeamColor::swatch(team, 9).image);

    const ImageRun ball = only(MenuTitle::possession(true));
    // The ball is 14 wide for a 13-point symbol; the blank form has the same size, so its space
    // stays reserved when there is no ball.
    EXPECT_EQ(ball.size, QSizeF(14, 11));
    EXPECT_DOUBLE_EQ(ball.offset, (cap - 11) / 2);
    EXPECT_EQ(ball.image, InlineImage(SymbolImage{u"football.fill"_s, 13, Symbol::Weight::Semibold, label()}));
    const ImageRun noBall = only(MenuTitle::possession(false));
    EXPECT_EQ(noBall.size, QSizeF(14, 11));
    EXPECT_EQ(noBall.image, InlineImage(BlankImage{}));

    // Badges are 12-point symbols in the secondary label colour, in a 14 by 12 box centred on the
    // cap height the same way.
    const ImageRun badge = only(MenuTitle::badge(u"wifi.slash"_s));
    EXPECT_EQ(badge.size, QSizeF(14, 12));
    EXPECT_DOUBLE_EQ(badge.offset, (cap - 12) / 2);
    EXPECT_EQ(badge.image, InlineImage(SymbolImage{u"wifi.slash"_s, 12, Symbol::Weight::Semibold,
                                                   Color::semantic(Color::Role::SecondaryLabel)}));
}

// ---------------------------------------------------------------------------------------------
// Titles, run by run

struct TitleCase
{
    std::string name;
    Game game;
    // The flash to apply, or none.
    std::optional<Flash> flash;
    // Selects the dark appearance, which picks which team accent a flash uses.
    bool dark = false;
    // The runs build must return, in order.
    AttributedText expected;
};
QUENZO_PRINT_CASE_BY_NAME(TitleCase)

std::vector<TitleCase> titleCases()
{
    using MenuTitle::gap;
    using MenuTitle::possession;
    using MenuTitle::swatch;

    const Game pre = preGame();
    const Game live = liveFootball();
    const Game nba = liveBasketball();
    const Team &kc = live.away.team;
    const Team &buf = live.home.team;
    // The colour of the " @ " between the teams before a game.
    const Color secondary = Color::semantic(Color::Role::SecondaryLabel);
    // KC's red accent is dark (luminance about 0.13): white text on it.
    const Color kcRed = TeamColor::accent(kc, true).color;
    // The second argument to accent matches the dark flag of the case that uses the colour:
    // litFlashWithoutALabel runs in the light appearance.
    const Color bufBlue = TeamColor::accent(buf, false).color;

    std::vector<TitleCase> cases;
    // Before the game: no scores, no ball, and a 6-point gap before the status.
    cases.push_back({"preGame", pre, std::nullopt, false,
                     runs({swatch(kc), regular(u" "_s), regular(u"KC"_s), regular(u" @ "_s, secondary), swatch(buf),
                           regular(u" "_s), regular(u"BUF"_s), gap(6), status(pre)})});
    // The ball follows the side in possession after a 2-point gap, and a 6-point gap still
    // separates that side from what comes next.
    cases.push_back({"liveFootballWithTheHomeTeamInPossession", live, std::nullopt, false,
                     runs({swatch(kc), regular(u" "_s), regular(u"KC 21"_s), gap(6), swatch(buf), regular(u" "_s),
                           regular(u"BUF 17"_s), gap(2), possession(true), gap(6), status(live)})});

    Game awayBall = live;
    awayBall.possessionTeamId = kc.id;
    // With KC in possession, the ball and its gaps move behind the away side.
    cases.push_back({"liveFootballWithTheAwayTeamInPossession", awayBall, std::nullopt, false,
                     runs({swatch(kc), regular(u" "_s), regular(u"KC 21"_s), gap(2), possession(true), gap(6),
                           swatch(buf), regular(u" "_s), regular(u"BUF 17"_s), gap(6), status(awayBall)})});

    // Both sides with no ball, ending with the gap before the status; many cases below share it.
    const AttributedText basketballTeams = runs({swatch(kc), regular(u" "_s), regular(u"KC 21"_s), gap(6), swatch(buf),
                                                 regular(u" "_s), regular(u"BUF 17"_s), gap(6)});
    cases.push_back({"liveBasketballShowsNoBall", nba, std::nullopt, false, runs({basketballTeams, status(nba)})});

    Game unknownLeague = live;
    unknownLeague.leagueId = u"xfl"_s;
    // A league other than nfl shows no ball even though possession is set.
    cases.push_back({"unknownLeagueShowsNoBall", unknownLeague, std::nullopt, false,
                     runs({basketballTeams, status(unknownLeague)})});

    Game finalGame = live;
    finalGame.state = GameState::Post;
    finalGame.shortDetail = u"Final"_s;
    // After the final, possession is ignored and the status still follows its gap.
    cases.push_back({"finalGameShowsNoBallAndAGap", finalGame, std::nullopt, false,
                     runs({basketballTeams, status(finalGame)})});

    Game crunch = nba;
    crunch.period = 4;
    crunch.shortDetail = u"1:02 - 4th Quarter"_s;
    // Late in the fourth period only the status run turns orange; both sides are unchanged.
    cases.push_back({"crunchTimeColoursOnlyTheStatus", crunch, std::nullopt, false,
                     runs({basketballTeams, status(crunch, orange())})});

    // Flash holds the team id, the inverted phase and an optional label; the flashed side becomes
    // one bold run, padded with a space at each end and with " · TD" appended, white on KC's
    // dark-appearance accent, while the swatch and its space stay outside it.
    cases.push_back({"invertedFlashWithALabel", nba, Flash{kc.id, true, u"TD"_s}, true,
                     runs({swatch(kc), regular(u" "_s), bold(u" KC 21 \u00B7 TD "_s, Color::white(), kcRed), gap(6),
                           swatch(buf), regular(u" "_s), regular(u"BUF 17"_s), gap(6), status(nba)})});
    // Without a label the flashed run is just the padded "BUF 17" on the light-appearance accent.
    cases.push_back({"litFlashWithoutALabel", nba, Flash{buf.id, true, std::nullopt}, false,
                     runs({swatch(kc), regular(u" "_s), regular(u"KC 21"_s), gap(6), swatch(buf), regular(u" "_s),
                           bold(u" BUF 17 "_s, Color::white(), bufBlue), gap(6), status(nba)})});
    // In the other phase the same padded bold text is in the label colour with no background.
    cases.push_back({"darkFlashPhaseWithALabel", nba, Flash{kc.id, false, u"TD"_s}, true,
                     runs({swatch(kc), regular(u" "_s), bold(u" KC 21 \u00B7 TD "_s), gap(6), swatch(buf),
                           regular(u" "_s), regular(u"BUF 17"_s), gap(6), status(nba)})});

    // A FINAL label on the home side ends the title: no gap and no status follow.
    const AttributedText bufFinal = runs({swatch(kc), regular(u" "_s), regular(u"KC 21"_s), gap(6), swatch(buf),
                                          regular(u" "_s), bold(u" BUF 17 \u00B7 FINAL "_s)});
    cases.push_back({"teamFinalEndsAfterTheHomeSide", nba, Flash{buf.id, false, u"FINAL"_s}, false, bufFinal});
    // A flash with no team changes neither side; its label replaces the status as unpadded bold
    // text, orange in the inverted phase.
    cases.push_back({"teamlessFinalInvertedIsOrange", nba, Flash{std::nullopt, true, u"FINAL"_s}, false,
                     runs({basketballTeams, bold(u"FINAL"_s, orange())})});
    // The same teamless label is drawn in the label colour in the other phase, even in crunch
    // time.
    cases.push_back({"teamlessFinalNotInvertedIsLabel", crunch, Flash{std::nullopt, false, u"FINAL"_s}, false,
                     runs({basketballTeams, bold(u"FINAL"_s)})});
    // A teamless flash without a label leaves the status as it would be, here orange for crunch
    // time.
    cases.push_back({"teamlessFlashWithoutALabelShowsTheStatus", crunch, Flash{std::nullopt, true, std::nullopt}, false,
                     runs({basketballTeams, status(crunch, orange())})});

    // KC flashed in the non-inverted phase with the given label, ending after BUF; cases that keep
    // the status append the gap and status themselves.
    const auto teamWithLabel = [&](const QString &labelText) {
        return runs({swatch(kc), regular(u" "_s), bold(u" KC 21 \u00B7 "_s + labelText + u' '), gap(6), swatch(buf),
                     regular(u" "_s), regular(u"BUF 17"_s)});
    };
    // "END Q3", "END OT" and "HALF" each end the title after the home side, as FINAL does.
    cases.push_back({"endOfQuarterReplacesTheStatus", nba, Flash{kc.id, false, u"END Q3"_s}, false,
                     teamWithLabel(u"END Q3"_s)});
    cases.push_back({"endOfOvertimeReplacesTheStatus", nba, Flash{kc.id, false, u"END OT"_s}, false,
                     teamWithLabel(u"END OT"_s)});
    cases.push_back({"halfReplacesTheStatus", nba, Flash{kc.id, false, u"HALF"_s}, false, teamWithLabel(u"HALF"_s)});
    // "ENDX" keeps the status, so a label replaces it only when END is followed by a space.
    cases.push_back({"endWithoutASpaceKeepsTheStatus", nba, Flash{kc.id, false, u"ENDX"_s}, false,
                     runs({teamWithLabel(u"ENDX"_s), gap(6), status(nba)})});
    // "Final" in lower case keeps the status: the FINAL match is case-sensitive.
    cases.push_back({"lowerCaseFinalKeepsTheStatus", nba, Flash{kc.id, false, u"Final"_s}, false,
                     runs({teamWithLabel(u"Final"_s), gap(6), status(nba)})});
    // A flash naming a team id that is neither side's leaves the title as it is with no flash.
    cases.push_back({"flashOfAnotherTeamChangesNeitherSide", nba, Flash{u"99"_s, true, u"TD"_s}, false,
                     runs({basketballTeams, status(nba)})});
    return cases;
}

class MenuTitleBuildTest : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(MenuTitleBuildTest, BuildsTheRunsInOrder)
{
    const TitleCase &c = GetParam();
    const AttributedText title = MenuTitle::build(c.game, c.flash, c.dark, s_now);
    // The count is asserted first so the indexed loop below cannot run past either list; each run
    // is then reported by its index.
    ASSERT_EQ(title.runs().size(), c.expected.runs().size());
    for (size_t i = 0; i < title.runs().size(); ++i)
        EXPECT_TRUE(title.runs()[i] == c.expected.runs()[i]) << "run " << i;
}

// Each case's name becomes its test name, so names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Games, MenuTitleBuildTest, ::testing::ValuesIn(titleCases()),
                         [](const auto &info) { return info.param.name; });

struct InkCase
{
    const char *name;
    const char *color;
    Color expected;
};
QUENZO_PRINT_CASE_BY_NAME(InkCase)

class MenuTitleInkTest : public ::testing::TestWithParam<InkCase>
{
};

TEST_P(MenuTitleInkTest, InvertedTextIsBlackOnlyOnAnAccentLighterThanTheThreshold)
{
    Game game = liveBasketball();
    // Clearing altColor leaves color as the only source of the accent.
    game.away.team.color = QString::fromLatin1(GetParam().color);
    game.away.team.altColor.reset();
    const AttributedText title = MenuTitle::build(game, Flash{game.away.team.id, true, std::nullopt}, false, s_now);
    // Run 2 is the flashed side: the swatch and the space come first.
    const TextRun &flashed = std::get<TextRun>(title.runs().at(2));
    ASSERT_TRUE(flashed.background.has_value());
    EXPECT_EQ(*flashed.background, *TeamColor::color(game.away.team.color));
    EXPECT_EQ(flashed.foreground, GetParam().expected);
}

// Greys around luminance 0.45: B2B2B2 is about 0.4452, B3B3B3 about 0.4508.
INSTANTIATE_TEST_SUITE_P(Accents, MenuTitleInkTest,
                         ::testing::Values(InkCase{"justBelow", "B2B2B2", Color::white()},
                                           InkCase{"justAbove", "B3B3B3", Color::black()},
                                           InkCase{"white", "FFFFFF", Color::black()},
                                           InkCase{"navy", "002244", Color::white()}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MenuTitleTest, ATeamWithoutColoursFlashesBlackOnTheSecondaryLabel)
{
    Game game = liveBasketball();
    game.away.team.color.reset();
    game.away.team.altColor.reset();
    // With no colours the accent falls back to the secondary label colour, even in the dark
    // appearance.
    const AttributedText title = MenuTitle::build(game, Flash{game.away.team.id, true, std::nullopt}, true, s_now);
    const TextRun &flashed = std::get<TextRun>(title.runs().at(2));
    EXPECT_EQ(flashed.background, Color::semantic(Color::Role::SecondaryLabel));
    EXPECT_EQ(flashed.foreground, Color::black()); // a semantic colour counts as luminance 0.5
}

TEST(MenuTitleTest, EqualTitlesCompareEqualAndAChangedScoreDoesNot)
{
    const Game game = liveFootball();
    const std::optional<Flash> flash = Flash{game.away.team.id, true, u"TD"_s};
    // Titles built from the same inputs compare equal; a score change or a phase change must make
    // them differ.
    EXPECT_EQ(MenuTitle::build(game, flash, true, s_now), MenuTitle::build(game, flash, true, s_now));

    Game scored = game;
    scored.home.score = 24;
    EXPECT_NE(MenuTitle::build(scored, flash, true, s_now), MenuTitle::build(game, flash, true, s_now));
    Flash otherPhase = *flash;
    otherPhase.inverted = false;
    EXPECT_NE(MenuTitle::build(game, otherPhase, true, s_now), MenuTitle::build(game, flash, true, s_now));
}

TEST(MenuTitleTest, TheFlashedRunIsAsWideInBothPhases)
{
    const Game game = liveFootball();
    const AttributedText lit = MenuTitle::build(game, Flash{game.away.team.id, true, u"TD"_s}, true, s_now);
    const AttributedText unlit = MenuTitle::build(game, Flash{game.away.team.id, false, u"TD"_s}, true, s_now);
    // The bold font and the padding spaces are used in both phases, so the title keeps its width
    // while it flashes.
    EXPECT_DOUBLE_EQ(lit.measure().width, unlit.measure().width);
}

// ---------------------------------------------------------------------------------------------
// The stale form

TEST(MenuTitleTest, StaleDimsEveryTextAndKeepsBackgroundsAndImages)
{
    const Game game = liveFootball();
    const AttributedText title = MenuTitle::build(game, Flash{game.home.team.id, true, u"TD"_s}, true, s_now);
    const AttributedText stale = MenuTitle::stale(title, true);

    // stale keeps every run in place and appends exactly two: a 5-point gap and a badge.
    ASSERT_EQ(stale.runs().size(), title.runs().size() + 2);
    for (size_t i = 0; i < title.runs().size(); ++i) {
        const ::Run &before = title.runs()[i];
        const ::Run &after = stale.runs()[i];
        // Text runs change only in foreground alpha, to 0.45; backgrounds stay, and image runs are
        // unchanged.
        if (const auto *text = std::get_if<TextRun>(&before)) {
            TextRun dimmed = *text;
            dimmed.foreground = text->foreground.withAlpha(0.45);
            EXPECT_TRUE(after == ::Run(dimmed)) << "run " << i;
        } else {
            EXPECT_TRUE(after == before) << "run " << i;
        }
    }
    // Runs 0 to 5 are KC's swatch, space, score, gap, BUF's swatch and space, so run 6 is BUF's
    // flashed run.
    const TextRun &flashed = std::get<TextRun>(stale.runs().at(6));
    ASSERT_TRUE(flashed.background.has_value());
    EXPECT_EQ(*flashed.background, TeamColor::accent(game.home.team, true).color);
    EXPECT_DOUBLE_EQ(flashed.foreground.alpha(), 0.45);

    const AttributedText tail = runs({MenuTitle::gap(5), MenuTitle::badge(u"wifi.slash"_s)});
    EXPECT_TRUE(stale.runs().at(title.runs().size()) == tail.runs().at(0));
    EXPECT_TRUE(stale.runs().back() == tail.runs().at(1));

    const AttributedText troubled = MenuTitle::stale(title, false);
    // The second argument picks the badge: wifi.slash when true, exclamationmark.icloud when
    // false.
    EXPECT_TRUE(troubled.runs().back() == MenuTitle::badge(u"exclamationmark.icloud"_s).runs().front());
}

TEST(MenuTitleTest, StaleSetsTheAlphaRatherThanMultiplyingIt)
{
    const AttributedText stale = MenuTitle::stale(MenuTitle::build(preGame(), std::nullopt, false, s_now), true);
    // Run 1 is the space after KC's swatch, in the label colour; the tolerance covers rounding to
    // an 8-bit channel, where 0.45 becomes 115/255.
    const TextRun &label = std::get<TextRun>(stale.runs().at(1));
    const QColor resolved = label.foreground.resolved(QPalette());
    EXPECT_NEAR(resolved.alphaF(), 0.45, 0.002);
}

// ---------------------------------------------------------------------------------------------
// Renderings

QPalette lightPalette()
{
    QPalette palette;
    // Only the window, text and highlight roles are set; every other role keeps QPalette's
    // default.
    palette.setColor(QPalette::Window, *TeamColor::lightBar().srgb());
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x7A, 0xFF));
    return palette;
}

QPalette paletteFor(bool dark)
{
    return dark ? darkPalette() : lightPalette();
}

// The bar height, the side margin and the device pixel ratio renderOnBar uses.
constexpr double s_barHeight = 22;
constexpr double s_margin = 8;
constexpr int s_scale = 2;

/** The title as the status item shows it: on the bar colour of its appearance, centred in 22 px. */
QImage renderOnBar(const AttributedText &title, bool dark)
{
    const TextMetrics metrics = title.measure();
    // The title width is rounded up and given a margin on each side: a title 100.3 points wide
    // gives 117 by 22 points, 234 by 44 pixels.
    const QSizeF size(std::ceil(metrics.width) + 2 * s_margin, s_barHeight);
    QImage image((size * s_scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(s_scale);
    image.fill(*(dark ? TeamColor::darkBar() : TeamColor::lightBar()).srgb());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred vertically: a title 16 points high is drawn 3 points from the top.
    title.draw(painter, QPointF(s_margin, (s_barHeight - metrics.height) / 2), paletteFor(dark));
    painter.end();
    return image;
}

/** The title alone on a transparent image, 4 device pixels a point, top-left at the origin. */
QImage renderAlone(const AttributedText &title, bool dark)
{
    constexpr int scale = 4;
    const TextMetrics metrics = title.measure();
    // One spare point right and below holds the rounded-up extent and any antialiased edge.
    QImage image(QSize(int(std::ceil(metrics.width)) + 1, int(std::ceil(metrics.height)) + 1) * scale,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    title.draw(painter, QPointF(0, 0), paletteFor(dark));
    painter.end();
    // Converting from the premultiplied format lets pixel() return straight colour values for the
    // comparisons.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QColor pixelAt(const QImage &image, double x, double y)
{
    const double ratio = image.devicePixelRatio();
    // Points are mapped to device pixels by truncation: at ratio 4, x = 4.5 reads pixel column 18.
    return QColor::fromRgba(image.pixel(int(x * ratio), int(y * ratio)));
}

/** The x where run `index` begins. */
double runStart(const AttributedText &title, size_t index)
{
    // The start of a run is the measured width of all runs before it, so this relies on widths
    // adding up run by run.
    AttributedText before;
    for (size_t i = 0; i < index; ++i)
        before.append(title.runs()[i]);
    return before.measure().width;
}

TEST(MenuTitleRenderingTest, ASwatchShowsItsAccentInBothAppearances)
{
    // Black with a white alternate: black on the light bar, white on the dark one.
    Team team = Sample::team(u"5"_s, u"BW"_s);
    team.color = u"000000"_s;
    team.altColor = u"FFFFFF"_s;
    const AttributedText swatch = MenuTitle::swatch(team);
    const TextMetrics metrics = swatch.measure();
    // The swatch's bottom edge sits offset points above the baseline, and its centre half of its 9
    // points above that; x = 4.5 is its horizontal middle.
    const double centreY = metrics.baseline - (Fonts::capHeight(MenuTitle::font) - 9) / 2 - 4.5;

    EXPECT_EQ(pixelAt(renderAlone(swatch, false), 4.5, centreY), QColor(Qt::black));
    EXPECT_EQ(pixelAt(renderAlone(swatch, true), 4.5, centreY), QColor(Qt::white));
}

TEST(MenuTitleRenderingTest, ASwatchThatNeedsARingHasOne)
{
    Team white = Sample::team(u"5"_s, u"WH"_s);
    white.color = u"FFFFFF"_s;
    Team red = Sample::team(u"6"_s, u"RD"_s);
    red.color = u"C8102E"_s;
    const double cap = Fonts::capHeight(MenuTitle::font);
    const double centreY = MenuTitle::swatch(white).measure().baseline - (cap - 9) / 2 - 4.5;

    // Just inside the left edge of the disc, where the 1-px ring lies over the fill.
    const QColor ringed = pixelAt(renderAlone(MenuTitle::swatch(white), false), 0.8, centreY);
    EXPECT_EQ(ringed.alpha(), 255);
    EXPECT_LT(ringed.red(), 170); // black at 0.55 over white
    // The disc's centre is still the pure fill; the red disc has no ring, so its edge is the fill
    // colour too.
    EXPECT_EQ(pixelAt(renderAlone(MenuTitle::swatch(white), false), 4.5, centreY), QColor(Qt::white));
    EXPECT_EQ(pixelAt(renderAlone(MenuTitle::swatch(red), false), 0.8, centreY), QColor(0xC8, 0x10, 0x2E));
}

TEST(MenuTitleRenderingTest, TheInvertedRunHasTheAccentBackground)
{
    const Game game = liveFootball();
    const AttributedText title = MenuTitle::build(game, Flash{game.away.team.id, true, u"TD"_s}, true, s_now);
    const QImage image = renderAlone(title, true);
    // Run 2 is the flashed side; top is the top of the bold line box above the baseline.
    const double x = runStart(title, 2);
    const Fonts::LineMetrics &bold = Fonts::lineMetrics(MenuTitle::bold);
    const double top = title.measure().baseline - bold.ascent;

    // The leading space of the run: background only.
    EXPECT_EQ(pixelAt(image, x + 1, top + 1), QColor(0xE3, 0x18, 0x37));
    // The background fills the bold line box from top to bottom, checked one point inside each
    // edge.
    EXPECT_EQ(pixelAt(image, x + 1, top + bold.ascent + bold.descent - 1), QColor(0xE3, 0x18, 0x37));
    // The space run to the left has no background, so that pixel stays transparent.
    EXPECT_EQ(pixelAt(image, x - 1, top + 1).alpha(), 0);
}

TEST(MenuTitleRenderingTest, StaleTextIsDrawnAtAlphaPointFourFive)
{
    const AttributedText stale = MenuTitle::stale(MenuTitle::build(liveBasketball(), std::nullopt, false, s_now), true);
    const QImage image = renderAlone(stale, false);
    // Without a flash, run 2 is the plain "KC 21".
    const double x = runStart(stale, 2);
    const double width = Fonts::advance(MenuTitle::font, u"KC 21"_s);

    // Scans every row across the run's columns, at 4 device pixels a point, for the most opaque
    // glyph pixel, which should be the 0.45 alpha: 0.45 × 255 ≈ 115.
    int strongest = 0;
    for (int py = 0; py < image.height(); ++py) {
        for (int px = int(x * 4); px < int((x + width) * 4); ++px)
            strongest = std::max(strongest, qAlpha(image.pixel(px, py)));
    }
    EXPECT_NEAR(strongest, 0.45 * 255, 2);
}

TEST(MenuTitleRenderingTest, ThePossessionBallIsTintedWithTheLabelColour)
{
    // The icon is drawn opaque, then the tint goes atop it: the dark palette's label colour,
    // white at alpha 0.85, leaves the ball opaque in 85 % white over the icon's black.
    const QImage image = renderAlone(MenuTitle::possession(true), true);
    // Only fully opaque pixels are checked; each must be a grey of about 217, and at least 100
    // must exist so the check cannot pass on an empty image.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 255)
                continue;
            ++opaque;
            EXPECT_NEAR(qRed(pixel), 0.85 * 255, 2) << "at " << x << "," << y;
            EXPECT_EQ(qRed(pixel), qBlue(pixel));
        }
    }
    EXPECT_GT(opaque, 100);
}

TEST(MenuTitleRenderingTest, OverridesInFeedTextCannotReorderTheTitle)
{
    // U+202E (right-to-left override) would draw "KC 21" as "K12 C" and "Q3 5:12" as "Q3 21:5".
    const Game plain = liveBasketball();
    Game hostile = plain;
    hostile.away.team.abbreviation = u"K\u202EC"_s;
    hostile.shortDetail = u"\u202E5:12 - 3rd Quarter"_s;
    const std::optional<Flash> touchdown = Flash{plain.away.team.id, true, u"TD"_s};
    // The plain and the flashed title are both compared, since a flash turns the side into a
    // single padded bold run.
    for (const std::optional<Flash> &flash : {std::optional<Flash>(), touchdown}) {
        SCOPED_TRACE(flash ? "flashed" : "plain");
        const QImage expected = renderAlone(MenuTitle::build(plain, flash, true, s_now), true);
        // The rendered hostile title must equal the plain one, so the override characters change
        // neither the order nor the look.
        EXPECT_TRUE(sameImage(renderAlone(MenuTitle::build(hostile, flash, true, s_now), true), expected,
                              flash ? u"title-overrides-flashed"_s : u"title-overrides"_s));
    }
}

TEST(MenuTitleRenderingTest, WritesOneTitleOfEachKindForReview)
{
    const Game live = liveFootball();
    const AttributedText pre = MenuTitle::build(preGame(), std::nullopt, false, s_now);
    const AttributedText withBall = MenuTitle::build(live, std::nullopt, true, s_now);
    const AttributedText flash = MenuTitle::build(live, Flash{live.away.team.id, true, u"TD"_s}, true, s_now);
    const AttributedText stale = MenuTitle::stale(MenuTitle::build(live, std::nullopt, false, s_now), true);

    // Four titles drawn on their bar colours and saved under their names.
    const QImage preImage = renderOnBar(pre, false);
    saveScreenshot(preImage, u"title-pre"_s);
    saveScreenshot(renderOnBar(withBall, true), u"title-live"_s);
    saveScreenshot(renderOnBar(flash, true), u"title-flash"_s);
    saveScreenshot(renderOnBar(stale, false), u"title-stale"_s);

    // The title is drawn: some pixel of the pre-game title differs from the bar.
    const QRgb bar = preImage.pixel(0, 0);
    bool drawn = false;
    // The middle row is scanned until its first pixel that differs from the bar.
    for (int x = 0; x < preImage.width() && !drawn; ++x)
        drawn = preImage.pixel(x, preImage.height() / 2) != bar;
    EXPECT_TRUE(drawn);
}

} // namespace
