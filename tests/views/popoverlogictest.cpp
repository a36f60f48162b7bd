/*
 * Tests the pure decisions of PopoverLogic without any widget: which screen the popover shows for
 * its flags, how an elapsed time is phrased, which connection banner shows, when the muted bell
 * gets a tooltip, and how games are split into live, today, final and coming-up sections. Each
 * rule is a table of named cases fed to a parameterized suite, so a failure names its row. Every
 * time is an exact offset from one fixed instant, now.
 */
#include "views/popoverlogic.h"

#include "support/samplegames.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using PopoverLogic::Banner;
using PopoverLogic::Screen;

namespace {

// The one instant every time-dependent case is measured from, so an expectation such as "5 min
// ago" is an exact offset and never depends on when the test runs.
const QDateTime now = Sample::utc(2026, 12, 13, 20, 0);

// Every game is the same sample fixture and differs only in id and state, so a section can be
// checked by its ids alone.
Game gameWithId(const QString &id, GameState state)
{
    Game game = Sample::game(u"nfl"_s, state);
    game.id = id;
    return game;
}

// Reduces a section to its ids in order, so one vector comparison checks both what a section holds
// and its order.
std::vector<QString> ids(const std::vector<Game> &games)
{
    std::vector<QString> out;
    for (const Game &game : games)
        out.push_back(game.id);
    return out;
}

// The screen choice

struct ScreenCase
{
    // Shared by the test name generator and the printer, so the name is what a failing case
    // reports.
    const char *name;
    // These four flags go to PopoverLogic::screen in this order: picking, settings, followsTeams,
    // followsLeagues.
    bool picking;
    bool settings;
    bool followsTeams;
    bool followsLeagues;
    Screen expected;
    /** The picker's gear opened the settings. */
    bool settingsFromPicker = false;
};
QUENZO_PRINT_CASE_BY_NAME(ScreenCase)

class ScreenChoice : public testing::TestWithParam<ScreenCase>
{
};

// The table reads as a precedence: picking wins over all; with nothing followed the picker wins
// over the settings, unless the settings were opened from the picker; then the settings; then the
// scores. A followed league alone counts as following something.
TEST_P(ScreenChoice, FirstMatchWins)
{
    const ScreenCase &c = GetParam();
    EXPECT_EQ(PopoverLogic::screen(c.picking, c.settings, c.followsTeams, c.followsLeagues, c.settingsFromPicker), c.expected);
}

// For example, "NothingFollowedBeatsSettings" and "SettingsFromThePickerWithNothingFollowed" have
// the same four flags and differ only in settingsFromPicker, which turns TeamPicker into Settings.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenChoice,
    testing::Values(ScreenCase{"NothingFollowed", false, false, false, false, Screen::TeamPicker},
                    ScreenCase{"NothingFollowedBeatsSettings", false, true, false, false, Screen::TeamPicker},
                    ScreenCase{"PickingWhileFollowingAndSettings", true, true, true, true, Screen::TeamPicker},
                    ScreenCase{"SettingsWithATeam", false, true, true, false, Screen::Settings},
                    ScreenCase{"SettingsWithOnlyALeague", false, true, false, true, Screen::Settings},
                    ScreenCase{"ScoresWithATeam", false, false, true, false, Screen::Scores},
                    ScreenCase{"ScoresWithOnlyALeague", false, false, false, true, Screen::Scores},
                    // The way out of a first screen whose teams cannot load.
                    ScreenCase{"SettingsFromThePickerWithNothingFollowed", false, true, false, false, Screen::Settings, true},
                    ScreenCase{"SettingsFromThePickerOnceSomethingIsFollowed", false, true, true, false, Screen::Settings, true},
                    ScreenCase{"PickingBeatsSettingsFromThePicker", true, true, false, false, Screen::TeamPicker, true}),
    [](const testing::TestParamInfo<ScreenCase> &info) { return std::string(info.param.name); });

// The relative elapsed time

struct ElapsedCase
{
    const char *name;
    // Subtracted from now, so a negative value puts the timestamp in the future.
    qint64 seconds;
    const char *expected;
};
QUENZO_PRINT_CASE_BY_NAME(ElapsedCase)

class Elapsed : public testing::TestWithParam<ElapsedCase>
{
};

// The time is floored to the largest whole unit: 3599 s is "59 min", not "1 hr"; 86399 s is "23
// hr"; 3 days and 5 s is "3 days", plural. A timestamp 30 s after now is clamped to "0 sec".
TEST_P(Elapsed, CountsInTheLargestWholeUnit)
{
    const ElapsedCase &c = GetParam();
    // For the future case now.addSecs(-(-30)) gives an instant 30 s after now, which must still
    // read "0 sec".
    EXPECT_EQ(PopoverLogic::elapsed(now.addSecs(-c.seconds), now), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, Elapsed,
                         testing::Values(ElapsedCase{"Now", 0, "0 sec"}, ElapsedCase{"Seconds", 59, "59 sec"},
                                         ElapsedCase{"OneMinute", 60, "1 min"}, ElapsedCase{"Minutes", 3599, "59 min"},
                                         ElapsedCase{"OneHour", 3600, "1 hr"}, ElapsedCase{"Hours", 86399, "23 hr"},
                                         ElapsedCase{"OneDay", 86400, "1 day"}, ElapsedCase{"Days", 3 * 86400 + 5, "3 days"},
                                         ElapsedCase{"FutureCountsAsNow", -30, "0 sec"}),
                         [](const testing::TestParamInfo<ElapsedCase> &info) { return std::string(info.param.name); });

TEST(Ago, FollowsTheElapsedTime)
{
    // 300 s back reads as elapsed's "5 min" with " ago" after it.
    EXPECT_EQ(PopoverLogic::ago(now.addSecs(-300), now), u"5 min ago"_s);
}

// The connection banner

struct BannerCase
{
    const char *name;
    bool isOffline;
    int failureStreak;
    // Empty means no poll has succeeded yet, so no lastSuccess reaches banner and the text cannot
    // say how old the scores are.
    std::optional<qint64> lastSuccessSecondsAgo;
    // Empty means no banner at all.
    std::optional<Banner> expected;
    /** The polls failed because the network library could not be loaded. */
    bool transportUnavailable = false;
};
QUENZO_PRINT_CASE_BY_NAME(BannerCase)

class ConnectionBanner : public testing::TestWithParam<BannerCase>
{
};

TEST_P(ConnectionBanner, ShowsSymbolTextAndRetry)
{
    const BannerCase &c = GetParam();
    std::optional<QDateTime> lastSuccess;
    if (c.lastSuccessSecondsAgo)
        lastSuccess = now.addSecs(-*c.lastSuccessSecondsAgo);
    // The Banner compared holds the symbol name, the text and whether Retry is offered.
    EXPECT_EQ(PopoverLogic::banner(c.isOffline, c.failureStreak, lastSuccess, now, c.transportUnavailable), c.expected);
}

// Offline wins over failures and a missing library, and never offers Retry. Online, one failure
// shows nothing; two do. A known last success adds its age: 300 s gives "scores from 5 min ago",
// 7200 s "2 hr ago"; without one the text ends "retrying" or "waiting for a connection". A missing
// library needs the same two failures and offers no Retry.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionBanner,
    testing::Values(
        BannerCase{"OnlineWithoutFailures", false, 0, 60, std::nullopt},
        BannerCase{"OnlineAfterOneFailure", false, 1, 60, std::nullopt},
        BannerCase{"OnlineAfterTwoFailuresWithoutSuccess", false, 2, std::nullopt,
                   Banner{u"exclamationmark.icloud"_s, u"Can't reach the scores server \u00B7 retrying"_s, true}},
        BannerCase{"OnlineAfterTwoFailuresWithSuccess", false, 2, 300,
                   Banner{u"exclamationmark.icloud"_s, u"Can't reach the scores server \u00B7 scores from 5 min ago"_s, true}},
        BannerCase{"OfflineWithoutSuccess", true, 0, std::nullopt,
                   Banner{u"wifi.slash"_s, u"Offline \u00B7 waiting for a connection"_s, false}},
        BannerCase{"OfflineWithSuccess", true, 0, 7200, Banner{u"wifi.slash"_s, u"Offline \u00B7 scores from 2 hr ago"_s, false}},
        BannerCase{"OfflineWinsOverFailures", true, 5, std::nullopt,
                   Banner{u"wifi.slash"_s, u"Offline \u00B7 waiting for a connection"_s, false}},
        // Retrying can never bring back a library that is not there.
        BannerCase{"MissingLibraryAfterTwoFailures", false, 2, std::nullopt,
                   Banner{u"exclamationmark.triangle.fill"_s,
                          u"Can't load the network library (libcurl) \u00B7 reinstall Quenzo"_s, false},
                   true},
        BannerCase{"MissingLibraryAfterEarlierSuccess", false, 3, 300,
                   Banner{u"exclamationmark.triangle.fill"_s,
                          u"Can't load the network library (libcurl) \u00B7 reinstall Quenzo"_s, false},
                   true},
        BannerCase{"MissingLibraryAfterOneFailure", false, 1, std::nullopt, std::nullopt, true},
        BannerCase{"OfflineWinsOverAMissingLibrary", true, 2, std::nullopt,
                   Banner{u"wifi.slash"_s, u"Offline \u00B7 waiting for a connection"_s, false}, true}),
    [](const testing::TestParamInfo<BannerCase> &info) { return std::string(info.param.name); });

// The muted bell

struct BellCase
{
    const char *name;
    // Judging by the expected tooltips, the first flag of the pair names the microphone and the
    // second mirroring.
    Presence::State presence;
    bool alertsDuringCalls;
    std::optional<QString> expected;
};
QUENZO_PRINT_CASE_BY_NAME(BellCase)

class MutedBell : public testing::TestWithParam<BellCase>
{
};

TEST_P(MutedBell, ShowsOnlyWhileAlertsAreMuted)
{
    const BellCase &c = GetParam();
    // The bell shows only while presence holds something and alertsDuringCalls is false; its
    // tooltip lists each source that holds, in the order microphone, mirroring.
    EXPECT_EQ(PopoverLogic::mutedBellTooltip(c.presence, c.alertsDuringCalls), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MutedBell,
    testing::Values(
        BellCase{"IdleHolding", {false, false}, false, std::nullopt},
        BellCase{"IdleAllowing", {false, false}, true, std::nullopt},
        BellCase{"MicrophoneAllowing", {true, false}, true, std::nullopt},
        BellCase{"MicrophoneHolding",
                 {true, false},
                 false,
                 u"Alerts paused while you're on a call or presenting (microphone). Turn off \u201CHold during calls\u201D in Settings (\u2699) to allow them."_s},
        BellCase{"BothHolding",
                 {true, true},
                 false,
                 u"Alerts paused while you're on a call or presenting (microphone, mirroring). Turn off \u201CHold during calls\u201D in Settings (\u2699) to allow them."_s}),
    [](const testing::TestParamInfo<BellCase> &info) { return std::string(info.param.name); });

// The sections

TEST(GameList, SortsTodaysGamesByStateKeepingTheModelsOrder)
{
    // States are interleaved so that the expected sections prove the model's order is kept inside
    // each state: a before d, c before e.
    const std::vector<Game> games = {gameWithId(u"a"_s, GameState::Live), gameWithId(u"b"_s, GameState::Post),
                                     gameWithId(u"c"_s, GameState::Pre), gameWithId(u"d"_s, GameState::Live),
                                     gameWithId(u"e"_s, GameState::Pre)};
    // No upcoming games, and true says a poll has succeeded.
    const PopoverLogic::GameList list = PopoverLogic::gameList(games, {}, true);
    EXPECT_EQ(ids(list.live), (std::vector<QString>{u"a"_s, u"d"_s}));
    EXPECT_EQ(ids(list.today), (std::vector<QString>{u"c"_s, u"e"_s}));
    EXPECT_EQ(ids(list.finals), (std::vector<QString>{u"b"_s}));
    EXPECT_FALSE(list.showsEmptyText);
    EXPECT_TRUE(list.comingUp.empty());
}

TEST(GameList, NothingAtAllShowsOnlyTheEmptyTextOnceAPollHasSucceeded)
{
    // With no games after a success only showsEmptyText is set; the braces follow the fields live,
    // today, finals, showsEmptyText, comingUp.
    EXPECT_EQ(PopoverLogic::gameList({}, {}, true), (PopoverLogic::GameList{{}, {}, {}, true, {}}));
    EXPECT_EQ(PopoverLogic::emptyText(), u"No games today for your teams."_s);
    // Before: no games means no answer yet, not no games.
    EXPECT_EQ(PopoverLogic::gameList({}, {}, false), PopoverLogic::GameList{});
}

TEST(GameList, TheEmptyTextAndComingUpShowTogether)
{
    // The empty text and coming up are not exclusive: an empty day still lists the next game.
    const PopoverLogic::GameList list = PopoverLogic::gameList({}, {gameWithId(u"next"_s, GameState::Pre)}, true);
    EXPECT_TRUE(list.showsEmptyText);
    EXPECT_EQ(ids(list.comingUp), (std::vector<QString>{u"next"_s}));
}

TEST(GameList, AnUpcomingGameThatIsTodaysGameIsListedOnceInItsStatesSection)
{
    const std::vector<Game> games = {gameWithId(u"tonight"_s, GameState::Live)};
    const std::vector<Game> upcoming = {gameWithId(u"tonight"_s, GameState::Pre), gameWithId(u"later"_s, GameState::Pre)};
    // "tonight" appears in both lists and is kept once, in the section of its state in today's
    // games, Live, though the upcoming copy says Pre; only "later" is left for coming up.
    const PopoverLogic::GameList list = PopoverLogic::gameList(games, upcoming, true);
    EXPECT_EQ(ids(list.live), (std::vector<QString>{u"tonight"_s}));
    EXPECT_TRUE(list.today.empty());
    EXPECT_EQ(ids(list.comingUp), (std::vector<QString>{u"later"_s}));
}

TEST(GameList, SectionTitlesAreUpperCased)
{
    // Titles come back already upper-cased, so the view need not change their case.
    EXPECT_EQ(PopoverLogic::liveTitle(), u"LIVE"_s);
    EXPECT_EQ(PopoverLogic::todayTitle(), u"TODAY"_s);
    EXPECT_EQ(PopoverLogic::finalTitle(), u"FINAL"_s);
    EXPECT_EQ(PopoverLogic::comingUpTitle(), u"COMING UP"_s);
}

} // namespace
