/*
 * Widget tests of GameRow on the ViewTest fixture: each builds a row from the fixture's model and
 * services, shows it alone at the list's width, and checks clicks, tooltips, visible parts,
 * accessible names and rendered pixels. Odds reach a row only through the model, so tests can set
 * them before or after the row exists. The chart opens through the constructor's flag or
 * setCharted, while a click only emits toggleChart. Links the row opens are read back from `urls`,
 * and pixel checks compare against team accents resolved in the row's palette, within a small
 * tolerance.
 */
#include "views/gamerow.h"

#include "support/screenshots.h"
#include "views/oddschartview.h"
#include "views/teamcolor.h"
#include "views/viewfixture.h"
#include "views/viewtesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAccessible>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Laying the row out at this width makes its wrapping and eliding match the list's.
constexpr int rowWidth = 316; // the popover's width less the list's padding

class GameRowTest : public ViewTest
{
protected:
    // The id "401" is the key the tests give setOdds, and the link gives a click without odds a
    // page to open.
    static Game liveFootball()
    {
        Game game = matchup(u"401"_s, u"nfl"_s, GameState::Live, Teams::chiefs, Teams::bills, 21, 14, u"8:12 - 3rd"_s, 3);
        game.link = QUrl(u"https://www.espn.com/nfl/game/_/gameId/401"_s);
        return game;
    }

    // Copies the model's current map and replaces only this game's list, so odds already set for
    // other games survive.
    void setOdds(const QString &gameId, std::vector<Odds> odds)
    {
        ScoreModel::OddsMap map = model.odds();
        map.insert(gameId, std::move(odds));
        model.setOdds(map);
    }

    /** A shown top-level row of the list's width. */
    std::unique_ptr<GameRow> showRow(const Game &game, bool charted = false,
                                     std::optional<ScoreModel::OddsHistory> chartSeries = std::nullopt)
    {
        // `charted` and the series are what the list would hand in; a closed row takes no series.
        auto row = std::make_unique<GameRow>(model, game, charted, std::move(chartSeries), services());
        // A window does not take the height its wrapped text needs by itself, as the list does.
        row->setFixedSize(rowWidth, row->hasHeightForWidth() ? row->heightForWidth(rowWidth) : row->sizeHint().height());
        row->show();
        // Lets layout and pending events finish before the focus is taken away.
        settle();
        // Alone in its window the row takes the keyboard; in the list it does so only by Tab.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        // A second settle so that the row redraws without focus before a test looks at it.
        settle();
        return row;
    }

    // Found by object name, so the row must keep calling its clickable area "rowButton".
    static QAbstractButton *rowButton(GameRow &row) { return row.findChild<QAbstractButton *>(u"rowButton"_s); }

    UrlRecorder urls;
};

// With odds, a click asks for the chart once and opens nothing, but the row builds no chart until
// setCharted(true); setCharted(false) drops the chart again, and chart() returns to null.
TEST_F(GameRowTest, WithOddsAClickTogglesTheChartAndTheTooltipSaysWhich)
{
    setOdds(u"401"_s, {Odds{Odds::Source::Kalshi, 0.62, 0.38, std::nullopt}});
    auto row = showRow(liveFootball());
    QSignalSpy toggles(row.get(), &GameRow::toggleChart);
    EXPECT_EQ(toolTipText(*rowButton(*row)), u"Show how the win odds have moved"_s);

    click(*rowButton(*row));
    EXPECT_EQ(toggles.count(), 1);
    EXPECT_TRUE(urls.opened.empty());
    EXPECT_EQ(row->chart(), nullptr); // the list decides; the row only asks

    row->setCharted(true);
    settle();
    EXPECT_NE(row->chart(), nullptr);
    EXPECT_TRUE(row->chart()->isVisible());
    EXPECT_EQ(toolTipText(*rowButton(*row)), u"Hide the odds chart"_s);
    row->setCharted(false);
    EXPECT_EQ(row->chart(), nullptr);
}

// Opened as charted but without odds, the row builds no chart, hides its odds line, and a click
// opens the game page once.
TEST_F(GameRowTest, WithoutOddsAClickOpensTheGamePageEvenWhenCharted)
{
    auto row = showRow(liveFootball(), true);
    QSignalSpy toggles(row.get(), &GameRow::toggleChart);
    EXPECT_EQ(row->chart(), nullptr);
    EXPECT_EQ(toolTipText(*rowButton(*row)), u"Open on ESPN"_s);
    EXPECT_FALSE(row->findChild<QWidget *>(u"oddsLine"_s)->isVisible());

    click(*rowButton(*row));
    EXPECT_EQ(urls.opened, std::vector<QUrl>{QUrl(u"https://www.espn.com/nfl/game/_/gameId/401"_s)});
    EXPECT_EQ(toggles.count(), 0);
}

// With neither odds nor a link, the button's clicked signal never fires, and the row emits nothing
// and opens nothing.
TEST_F(GameRowTest, WithoutOddsOrLinkClicksPassThroughAndThereIsNoTooltip)
{
    Game game = liveFootball();
    game.link.reset();
    auto row = showRow(game);
    QSignalSpy toggles(row.get(), &GameRow::toggleChart);
    EXPECT_TRUE(rowButton(*row)->toolTip().isEmpty());

    QSignalSpy clicks(rowButton(*row), &QAbstractButton::clicked);
    click(*rowButton(*row));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(toggles.count(), 0);
    EXPECT_TRUE(urls.opened.empty());
}

TEST_F(GameRowTest, OddsThatArriveLaterShowChipsAndTakeTheClick)
{
    // The row is shown before any odds exist, so the chips below come from the model's later
    // change.
    auto row = showRow(liveFootball());
    EXPECT_FALSE(row->hasOdds());
    const QUrl kalshi(u"https://kalshi.com/markets/kxnflgame/kc-buf"_s);
    setOdds(u"401"_s, {Odds{Odds::Source::Kalshi, 0.625, 0.375, kalshi}, Odds{Odds::Source::Polymarket, 0.3, 0.7, std::nullopt}});
    settle();

    ASSERT_TRUE(row->hasOdds());
    const QList<QAbstractButton *> chips = row->findChildren<QAbstractButton *>(u"oddsChip"_s);
    ASSERT_EQ(chips.size(), 2);
    // The tooltips use the teams' abbreviations, and 0.625 rounds to 63%.
    EXPECT_EQ(toolTipText(*chips[0]), u"Implied win chance on Kalshi: KC 63%, BUF 38%"_s);
    EXPECT_EQ(toolTipText(*chips[1]), u"Implied win chance on Polymarket: KC 30%, BUF 70%"_s);
    // The chips sit left to right in the list's order.
    EXPECT_LT(chips[0]->x(), chips[1]->x());
    EXPECT_EQ(toolTipText(*rowButton(*row)), u"Show how the win odds have moved"_s);

    click(*chips[0]);
    click(*chips[1]); // no market page: nothing opens
    EXPECT_EQ(urls.opened, std::vector<QUrl>{kalshi});
}

// A play long enough to wrap: the label holds the full text and gives it again as the tooltip.
TEST_F(GameRowTest, TheLastPlayOfLiveFootballShowsWithItsFullTextAsTooltip)
{
    Game game = liveFootball();
    const QString play = u"P.Mahomes pass deep left to T.Kelce to BUF 12 for 31 yards (T.Bernard). Penalty on BUF-D.Hamlin, "
                         u"Defensive Holding, declined."_s;
    game.lastPlay = Play{u"9"_s, u"24"_s, u"Pass Reception"_s, play, u"12"_s, u"12"_s};
    auto row = showRow(game);
    auto *label = row->findChild<ElidedLabel *>(u"lastPlay"_s);
    ASSERT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), play);
    EXPECT_EQ(toolTipText(*label), play);
    // Two lines at most, the rest elided.
    EXPECT_EQ(label->height(), label->heightForWidth(label->width()));
    EXPECT_GT(label->height(), label->sizeHint().height());
    EXPECT_LT(label->height(), 3 * label->sizeHint().height());

    // setGame with a basketball league hides the label; isVisibleTo asks relative to the row,
    // which is itself shown.
    game.leagueId = u"nba"_s;
    row->setGame(game);
    EXPECT_FALSE(label->isVisibleTo(row.get()));
}

// Each feed string carries tags or an ampersand that rich text would read, and the checks expect
// the exact raw strings in the labels' text and tooltips, the abbreviation included.
TEST_F(GameRowTest, RemoteTextIsShownAsPlainText)
{
    Game game = liveFootball();
    game.away.team.shortName = u"<b>X</b>"_s;
    game.away.team.abbreviation = u"<i>A</i>"_s;
    game.shortDetail = u"<font color=red>Q1</font>"_s;
    game.lastPlay = Play{u"9"_s, u"24"_s, u"Rush"_s, u"Run & <u>gun</u>"_s, std::nullopt, std::nullopt};
    setOdds(u"401"_s, {Odds{Odds::Source::Kalshi, 0.6, 0.4, std::nullopt}});
    auto row = showRow(game);

    EXPECT_EQ(row->findChild<QWidget *>(u"awayLine"_s)->findChild<ElidedLabel *>(u"name"_s)->text(), u"<b>X</b>"_s);
    EXPECT_EQ(row->findChild<ElidedLabel *>(u"status"_s)->text(), u"<font color=red>Q1</font>"_s);
    EXPECT_EQ(toolTipText(*row->findChild<ElidedLabel *>(u"lastPlay"_s)), u"Run & <u>gun</u>"_s);
    EXPECT_EQ(toolTipText(*row->findChild<QAbstractButton *>(u"oddsChip"_s)), u"Implied win chance on Kalshi: <i>A</i> 60%, BUF 40%"_s);
}

// The same game is rendered once with plain strings and once with U+202E inside them, and the two
// images must be identical, pixel for pixel.
TEST_F(GameRowTest, OverridesInFeedTextCannotReorderTheRow)
{
    setOdds(u"401"_s, {Odds{Odds::Source::Kalshi, 0.59, 0.41, std::nullopt}});
    // The chart is open, so its legend's abbreviations count too.
    const auto rendering = [this](const Game &game) {
        // Three points at 0, 30 and 60 minutes with chances 0.5, 0.53 and 0.56, enough to draw the
        // chart and its legend.
        ScoreModel::OddsHistory series;
        for (int minute : {0, 30, 60})
            series[Odds::Source::Kalshi].push_back(OddsPoint{game.date.addSecs(60 * minute), 0.5 + minute / 1000.0});
        auto row = showRow(game, true, series);
        auto *chip = row->findChild<QAbstractButton *>(u"oddsChip"_s);
        EXPECT_NE(chip, nullptr);
        // An empty image when no chip is found, so the comparison fails instead of dereferencing
        // null; each row is destroyed when the lambda returns.
        return std::pair(row->grab().toImage(), chip ? chip->grab().toImage() : QImage());
    };
    Game plain = liveFootball();
    plain.lastPlay = Play{u"9"_s, u"24"_s, u"Rush"_s, u"I.Pacheco up the middle to BUF 40 for 4 yards"_s, u"12"_s,
                          u"12"_s};
    // U+202E (right-to-left override) would draw the chip's "KC 59%" as "K%95 C", the
    // status "3rd 8:12" as "21:8 dr3" and turn the name and the play around.
    Game hostile = plain;
    hostile.away.team.abbreviation = u"K\u202EC"_s;
    hostile.away.team.shortName = u"\u202EChiefs"_s;
    hostile.shortDetail = u"8:12 - \u202E3rd"_s;
    hostile.lastPlay->text = u"I.Pacheco up the middle\u202E to BUF 40 for 4 yards"_s;

    const auto [plainRow, plainChip] = rendering(plain);
    const auto [hostileRow, hostileChip] = rendering(hostile);
    EXPECT_TRUE(sameImage(hostileChip, plainChip, u"gamerow-overrides-chip"_s));
    EXPECT_TRUE(sameImage(hostileRow, plainRow, u"gamerow-overrides"_s));
}

// setGame keeps the very same chart object and hands it the new game. A 2:00 left in the 4th is
// crunch time, so the status turns orange, and its text is compactStatus at the fixture's clock.
TEST_F(GameRowTest, SetGameUpdatesInPlaceAndKeepsAnOpenChart)
{
    setOdds(u"401"_s, {Odds{Odds::Source::Kalshi, 0.62, 0.38, std::nullopt}});
    auto row = showRow(liveFootball(), true);
    OddsChartView *chart = row->chart();
    ASSERT_NE(chart, nullptr);

    Game later = liveFootball();
    later.home.score = 21;
    later.shortDetail = u"2:00 - 4th"_s;
    later.period = 4;
    row->setGame(later);
    settle();
    EXPECT_EQ(row->chart(), chart);
    EXPECT_EQ(row->chart()->game(), later);
    EXPECT_EQ(row->findChild<ElidedLabel *>(u"status"_s)->text(), later.compactStatus(clock.now()));
    EXPECT_EQ(row->findChild<ElidedLabel *>(u"status"_s)->color(), Color::semantic(Color::Role::SystemOrange));
}

TEST_F(GameRowTest, TheOpenChartSitsUnderTheChipsWithTheSeriesHandedIn)
{
    setOdds(u"401"_s, {Odds{Odds::Source::Kalshi, 0.58, 0.42, std::nullopt}, Odds{Odds::Source::Polymarket, 0.61, 0.39, std::nullopt}});
    Game game = liveFootball();
    // The game began an hour ago, so the series below spans from its start to now.
    game.date = clock.now().addSecs(-3600);
    ScoreModel::OddsHistory series;
    // Thirteen points, every five minutes, with the second market 0.03 above the first, so the
    // chart draws two separate lines.
    for (int minute = 0; minute <= 60; minute += 5) {
        const double away = 0.5 - 0.1 * std::sin(minute / 15.0);
        series[Odds::Source::Kalshi].push_back(OddsPoint{game.date.addSecs(60 * minute), away});
        series[Odds::Source::Polymarket].push_back(OddsPoint{game.date.addSecs(60 * minute), away + 0.03});
    }
    auto row = showRow(game, true, series);
    saveScreenshot(*row, u"gamerow-chart"_s);

    ASSERT_NE(row->chart(), nullptr);
    EXPECT_EQ(row->chart()->game(), game);
    const QWidget *chips = row->findChild<QWidget *>(u"oddsLine"_s);
    // The chart sits at least 6 pixels below the bottom edge of the chips' line.
    EXPECT_GE(row->chart()->y(), chips->geometry().bottom() + 6);
    EXPECT_GT(row->chart()->height(), 0);
}

// A basketball game with the home team in possession: only the home line shows the ball.
TEST_F(GameRowTest, TheBallShowsBesideTheSideWithPossessionInAnyLiveGame)
{
    Game game = matchup(u"7"_s, u"nba"_s, GameState::Live, Teams::heat, Teams::celtics, 88, 95, u"5:30 - 3rd"_s, 3);
    game.possessionTeamId = Teams::celtics.id;
    auto row = showRow(game);
    EXPECT_FALSE(row->findChild<QWidget *>(u"awayLine"_s)->findChild<QWidget *>(u"possession"_s)->isVisible());
    EXPECT_TRUE(row->findChild<QWidget *>(u"homeLine"_s)->findChild<QWidget *>(u"possession"_s)->isVisible());
}

TEST_F(GameRowTest, OnlyOneScoreShowsOnlyThatScore)
{
    // The home score is std::nullopt, so its score widget is hidden while the away score is shown.
    auto row = showRow(matchup(u"8"_s, u"nfl"_s, GameState::Live, Teams::chiefs, Teams::bills, 3, std::nullopt, u"1:00 - 1st"_s, 1));
    EXPECT_TRUE(row->findChild<QWidget *>(u"awayLine"_s)->findChild<QWidget *>(u"score"_s)->isVisible());
    EXPECT_FALSE(row->findChild<QWidget *>(u"homeLine"_s)->findChild<QWidget *>(u"score"_s)->isVisible());
}

TEST_F(GameRowTest, AssistiveToolsReadTheGameAndEachChipButNotTheChartGlyph)
{
    setOdds(u"401"_s, {Odds{Odds::Source::Kalshi, 0.625, 0.375, std::nullopt}, Odds{Odds::Source::Polymarket, 0.3, 0.7, std::nullopt}});
    auto row = showRow(liveFootball());

    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(rowButton(*row));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    // The name joins away name and score, home name and score, the compact status and the league
    // name.
    EXPECT_EQ(button->text(QAccessible::Name), u"Chiefs 21, Bills 14, 3rd 8:12, NFL"_s);

    // The odds line offers its chips, named by their tooltips, and nothing else.
    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(row->findChild<QWidget *>(u"oddsLine"_s));
    ASSERT_NE(line, nullptr);
    QStringList offered;
    for (int i = 0; i < line->childCount(); ++i) {
        QAccessibleInterface *child = line->child(i);
        // Hidden children are skipped, so only what a screen reader is offered is compared.
        if (!child->state().invisible)
            offered << child->text(QAccessible::Name);
    }
    EXPECT_EQ(offered, (QStringList{u"Implied win chance on Kalshi: KC 63%, BUF 38%"_s,
                                    u"Implied win chance on Polymarket: KC 30%, BUF 70%"_s}));
    QAccessibleInterface *glyph = QAccessible::queryAccessibleInterface(row->findChild<QWidget *>(u"chartGlyph"_s));
    ASSERT_NE(glyph, nullptr);
    EXPECT_TRUE(glyph->state().invisible);
    EXPECT_TRUE(glyph->text(QAccessible::Name).isEmpty());

    // A game before its start reads its start time; an unknown league has no name to read.
    Game later = matchup(u"402"_s, u"xfl"_s, GameState::Pre, Teams::eagles, Teams::cowboys);
    row->setGame(later);
    // The interface queried before setGame still answers for the same button. A Pre game has no
    // scores to read, and the unknown league adds no name after the status.
    EXPECT_EQ(button->text(QAccessible::Name), u"Eagles, Cowboys, "_s + later.compactStatus(clock.now()));
}

/** The colour of the pixel at the centre of `part`, in the row's rendering. */
QColor pixelAt(const QImage &image, const GameRow &row, const QWidget &part, QPoint offset = {})
{
    // Maps the centre of `part`, shifted by `offset`, into the row's coordinates, so `image` must
    // be the row's own rendering at the same scale.
    return image.pixelColor(part.mapTo(&row, part.rect().center() + offset));
}

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    // Compares only the colour channels, each within `tolerance` out of 255, and ignores alpha,
    // leaving room for rounding in blending.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor over(const QColor &top, const QColor &bottom)
{
    // Source-over blending onto an opaque `bottom`: a top of pure red at alpha 0.3 over black
    // gives red 0.3, and the result is always opaque.
    const double alpha = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

TEST_F(GameRowTest, RendersColourBarsInTheAccentsAndTintsTheAlertedScore)
{
    // The home side leads in both markets, the Bills have the ball, and a highlight for the Bills
    // starting now turns the model's highlighting on.
    setOdds(u"401"_s, {Odds{Odds::Source::Kalshi, 0.41, 0.59, std::nullopt}, Odds{Odds::Source::Polymarket, 0.44, 0.56, std::nullopt}});
    Game game = liveFootball();
    game.possessionTeamId = Teams::bills.id;
    model.setHighlight(ScoreModel::Highlight{u"401"_s, Teams::bills.id, u"TD"_s, clock.now()});
    ASSERT_TRUE(model.isHighlighting());
    auto row = showRow(game);
    const QImage image = saveScreenshot(*row, u"gamerow-alert"_s).convertToFormat(QImage::Format_ARGB32);
    // Accents depend on whether the row is drawn dark or light, so the expected colours are picked
    // the same way.
    const bool dark = appearanceOf(*row) == Appearance::Dark;
    const QPalette palette = row->palette();

    auto *away = row->findChild<QWidget *>(u"awayLine"_s);
    auto *home = row->findChild<QWidget *>(u"homeLine"_s);
    const QColor chiefsAccent = TeamColor::accent(Teams::chiefs, dark).color.resolved(palette);
    const QColor billsAccent = TeamColor::accent(Teams::bills, dark).color.resolved(palette);
    EXPECT_TRUE(near(pixelAt(image, *row, *away->findChild<QWidget *>(u"colorBar"_s)), chiefsAccent));
    EXPECT_TRUE(near(pixelAt(image, *row, *home->findChild<QWidget *>(u"colorBar"_s)), billsAccent));

    // Inside the capsule's padding, left of the digits: the accent at 0.3 over the card.
    QWidget *homeScore = home->findChild<QWidget *>(u"score"_s);
    QWidget *awayScore = away->findChild<QWidget *>(u"score"_s);
    const QPoint inPadding = homeScore->mapTo(row.get(), QPoint(2, homeScore->height() / 2));
    // A pixel 4 pixels from the row's right edge, halfway down, taken as the bare card colour.
    const QColor card = image.pixelColor(row->width() - 4, row->height() / 2);
    const QColor tint = TeamColor::accent(Teams::bills, dark).color.withOpacity(0.3).resolved(palette);
    // The pixel in the padding must be the accent at 0.3 blended over the card, the same blend
    // that `over` computes.
    EXPECT_TRUE(near(image.pixelColor(inPadding), over(tint, card))) << image.pixelColor(inPadding).name().toStdString();
    // The other side has no capsule.
    EXPECT_TRUE(near(image.pixelColor(awayScore->mapTo(row.get(), QPoint(0, awayScore->height() / 2)) - QPoint(2, 0)), card));

    // The alert's end drops the capsule and its padding.
    const int alertedWidth = homeScore->width();
    // Moving 31 seconds past the highlight's start and passing the new time to the model ends the
    // alert.
    clock.advance(31);
    model.setNow(clock.now());
    settle();
    // Dropping the capsule makes the score 10 pixels narrower, and the point that lay in its
    // padding now shows plain card.
    EXPECT_EQ(homeScore->width(), alertedWidth - 10);
    const QImage after = row->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(near(after.pixelColor(inPadding), card)) << after.pixelColor(inPadding).name().toStdString();
}

} // namespace
