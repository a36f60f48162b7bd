/*
 * Checks how balldontlie NFL and NBA game pages and play pages are decoded, and how the decoded
 * records turn into Game values matched against the built-in team tables. Page decoding returns a
 * Result. A page fails as a whole, naming the JSON key path at fault. A record that cannot be
 * matched is dropped with one logged error line, which LogCapture collects. Mapped games are
 * dumped and compared with expected JSON fixtures. Parameterised tables drive the free helpers
 * directly: named and derived game state, start-time parsing, NFL period reading, ordinal labels
 * and the NBA status line.
 */
#include "feeds/balldontlieparser.h"

#include "platform/log.h"
#include "support/expectedjson.h"
#include "support/fixtures.h"
#include "support/gamedump.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace BalldontlieParser;

namespace {

// Keeps, in page order, the Game of each record whose game(teams) yields one and silently skips
// the rest, so any logging of dropped records comes from game() itself; the auto parameter lets
// NFL and NBA pages share it.
std::vector<Game> mapAll(const auto &page, const std::vector<Team> &teams)
{
    std::vector<Game> games;
    for (const auto &record : page.data) {
        if (std::optional<Game> game = record.game(teams))
            games.push_back(*game);
    }
    return games;
}

// The tests rely on the built-in table holding "nfl" and "nba" entries; the league text is used as
// given.
std::vector<Team> builtIn(const QString &league)
{
    return Team::builtIn().value(league);
}

} // namespace

// --- Game pages -----------------------------------------------------------------------------

TEST(BalldontlieParser, NflPageMapsOntoTheBuiltInTeams)
{
    // Decoding alone must succeed for all nine records, including the three dropped later, because
    // dropping happens only in mapping; the next cursor is read from the page's meta.
    const Result<Page<NFLGameDTO>> page = nflGames(fixture(u"balldontlie/nfl-games.json"_s));
    // The streamed description makes a failed decode report why, instead of only that it failed.
    ASSERT_TRUE(page.ok()) << page.error().description().toStdString();
    EXPECT_EQ(page->data.size(), 9u);
    EXPECT_EQ(page->nextCursor(), 7009);

    // Created before mapping so that it collects the error lines game() writes for each dropped
    // record.
    LogCapture log;
    const std::vector<Game> games = mapAll(*page, builtIn(u"nfl"_s));
    // Only the six matched records reach the dump, so the expected file holds six games.
    EXPECT_TRUE(matchesExpectedJson(Dump::games(games), u"balldontlie/nfl-games.expected.json"_s));
    // An unknown team, a bare date and a side named by nothing: each dropped, each logged.
    const std::vector<LogCapture::Line> expected = {
        {Log::Level::Error, u"balldontlie nfl game 7005: unmatched team or date"_s},
        {Log::Level::Error, u"balldontlie nfl game 7006: unmatched team or date"_s},
        {Log::Level::Error, u"balldontlie nfl game 7009: unmatched team or date"_s},
    };
    // Compared as a whole, so both the level and the order of the lines count, and any extra line
    // fails the test.
    EXPECT_EQ(log.lines(), expected);
}

TEST(BalldontlieParser, NbaPageMapsOntoTheBuiltInTeams)
{
    const Result<Page<NBAGameDTO>> page = nbaGames(fixture(u"balldontlie/nba-games.json"_s));
    ASSERT_TRUE(page.ok()) << page.error().description().toStdString();
    // The NBA fixture carries meta yet no cursor, which must read as no next page rather than as a
    // failure.
    ASSERT_TRUE(page->meta.has_value());
    EXPECT_EQ(page->nextCursor(), std::nullopt);

    LogCapture log;
    const std::vector<Game> games = mapAll(*page, builtIn(u"nba"_s));
    EXPECT_TRUE(matchesExpectedJson(Dump::games(games), u"balldontlie/nba-games.expected.json"_s));
    // Unlike lines(), messages() compares only the text, so the level of this single line is left
    // unchecked.
    EXPECT_EQ(log.messages(), std::vector<QString>{u"balldontlie nba game 18441: unmatched team or date"_s});
    ASSERT_FALSE(games.empty());
    // A game's id is the league-prefixed source id, e.g. record 18437 becomes "bdl-nba-18437",
    // while sourceId keeps the bare decimal.
    EXPECT_EQ(games[0].id, u"bdl-nba-18437"_s);
    EXPECT_EQ(games[0].sourceId, u"18437"_s);
}

TEST(BalldontlieParser, PublicNbaPageReadsItsStatesFromStatusAndPeriod)
{
    // The public API's records carry no "status_state".
    const Result<Page<NBAGameDTO>> page = nbaGames(fixture(u"balldontlie/nba-public-final-live-scheduled.json"_s));
    ASSERT_TRUE(page.ok()) << page.error().description().toStdString();
    ASSERT_EQ(page->data.size(), 5u);
    // The public records carry a Boolean postponed, read here as false.
    EXPECT_EQ(page->data[0].postponed, false);

    LogCapture log;
    const std::vector<Game> games = mapAll(*page, builtIn(u"nba"_s));
    EXPECT_TRUE(
        matchesExpectedJson(Dump::games(games), u"balldontlie/nba-public-final-live-scheduled.expected.json"_s));
    // All five public records must map with nothing logged, so state and dates come from status
    // and period alone.
    EXPECT_TRUE(log.lines().empty());
}

TEST(BalldontlieParser, PublicNflPageReadsItsStatesFromTheStatus)
{
    const Result<Page<NFLGameDTO>> page = nflGames(fixture(u"balldontlie/nfl-public-final-live-scheduled.json"_s));
    ASSERT_TRUE(page.ok()) << page.error().description().toStdString();
    ASSERT_EQ(page->data.size(), 5u);

    LogCapture log;
    const std::vector<Game> games = mapAll(*page, builtIn(u"nfl"_s));
    EXPECT_TRUE(
        matchesExpectedJson(Dump::games(games), u"balldontlie/nfl-public-final-live-scheduled.expected.json"_s));
    // As with NBA, all five NFL records map without a single log line.
    EXPECT_TRUE(log.lines().empty());
}

TEST(BalldontlieParser, WithoutATeamTableEveryGameIsUnmatched)
{
    // Capturing starts before decoding, so the equality below also shows that decoding logs
    // nothing and that mapping logs exactly one line per record.
    LogCapture log;
    const Result<Page<NFLGameDTO>> page = nflGames(fixture(u"balldontlie/nfl-games.json"_s));
    ASSERT_TRUE(page.ok());
    // An empty team table can match no side, so every record is dropped.
    EXPECT_TRUE(mapAll(*page, {}).empty());
    EXPECT_EQ(log.lines().size(), page->data.size());
}

// One malformed body and the decoding error key path it must produce; name labels the generated
// test.
struct BrokenPageCase
{
    const char *name;
    QByteArray body;
    QString keyPath;
};
QUENZO_PRINT_CASE_BY_NAME(BrokenPageCase)

class BalldontlieBrokenPage : public ::testing::TestWithParam<BrokenPageCase>
{
};

// The same body goes to both decoders, which must agree on the key path, so the page and record
// shape rules are shared by NFL and NBA.
TEST_P(BalldontlieBrokenPage, FailsAsAWholeNamingTheKey)
{
    const BrokenPageCase &c = GetParam();
    const Result<Page<NFLGameDTO>> nfl = nflGames(c.body);
    ASSERT_FALSE(nfl.ok());
    ASSERT_TRUE(nfl.error().isDecodingError());
    EXPECT_EQ(nfl.error().decodingError()->keyPath, c.keyPath);
    const Result<Page<NBAGameDTO>> nba = nbaGames(c.body);
    ASSERT_FALSE(nba.ok());
    EXPECT_EQ(nba.error().decodingError()->keyPath, c.keyPath);
}

namespace {

// Builds a one-game page whose id and teams are valid, so any failure comes from the appended
// fields, which must start with a comma; oneGame(R"(,"status":3)") yields
// {"data":[{"id":1,"home_team":{"full_name":"Miami
// Heat"},"visitor_team":{"abbreviation":"BOS"},"status":3}]}.
QByteArray oneGame(const QByteArray &fields)
{
    return R"({"data":[{"id":1,"home_team":{"full_name":"Miami Heat"},"visitor_team":{"abbreviation":"BOS"})" + fields
         + "}]}";
}

} // namespace

// Key paths join object keys with dots and array positions with brackets, as in
// data[0].home_team.full_name. Empty team objects pass, but absent or null data, a textual id, a
// textual score, a numeric status, a textual cursor and a non-object meta each fail the whole
// page.
INSTANTIATE_TEST_SUITE_P(
    Table, BalldontlieBrokenPage,
    ::testing::Values(
        BrokenPageCase{"MissingData", R"({"meta":{"next_cursor":5}})", u"data"_s},
        BrokenPageCase{"NullData", R"({"data":null})", u"data"_s},
        BrokenPageCase{"GameWithoutId", R"({"data":[{"home_team":{},"visitor_team":{}}]})", u"data[0].id"_s},
        BrokenPageCase{"GameIdAsText", R"({"data":[{"id":"7","home_team":{},"visitor_team":{}}]})", u"data[0].id"_s},
        BrokenPageCase{"GameWithoutHomeTeam", R"({"data":[{"id":7,"visitor_team":{}}]})", u"data[0].home_team"_s},
        BrokenPageCase{"GameWithoutVisitorTeam", R"({"data":[{"id":7,"home_team":{}}]})", u"data[0].visitor_team"_s},
        BrokenPageCase{"TeamNameOfWrongType", R"({"data":[{"id":7,"home_team":{"full_name":7},"visitor_team":{}}]})",
                       u"data[0].home_team.full_name"_s},
        BrokenPageCase{"ScoreAsText", oneGame(R"(,"home_team_score":"12")"), u"data[0].home_team_score"_s},
        BrokenPageCase{"StatusOfWrongType", oneGame(R"(,"status":3)"), u"data[0].status"_s},
        BrokenPageCase{"CursorAsText", R"({"data":[],"meta":{"next_cursor":"77"}})", u"meta.next_cursor"_s},
        BrokenPageCase{"MetaNotAnObject", R"({"data":[],"meta":[]})", u"meta"_s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BalldontlieParser, OptionalFieldsMayBeNullOrMissing)
{
    // Every optional key is null here, and visitor_team is an empty object.
    const Result<Page<NBAGameDTO>> page = nbaGames(
        R"({"data":[{"id":9,"datetime":null,"status":null,"status_state":null,"period":null,"time":null,)"
        R"("postponed":null,"home_team":{"abbreviation":null,"full_name":null},"visitor_team":{},"home_team_score":null}],"meta":null})");
    ASSERT_TRUE(page.ok()) << page.error().description().toStdString();
    ASSERT_EQ(page->data.size(), 1u);
    NBAGameDTO expected;
    expected.id = 9;
    // Null and missing read alike, so the record equals a default NBAGameDTO carrying only its id.
    EXPECT_EQ(page->data[0], expected);
    // A null meta decodes as no meta, not as an error.
    EXPECT_FALSE(page->meta.has_value());
}

// --- Team matching --------------------------------------------------------------------------

TEST(BalldontlieParser, TeamMatchesByFullNameThenAbbreviation)
{
    // The expected ids are the built-in table's ids for those teams.
    const std::vector<Team> nba = builtIn(u"nba"_s);
    // balldontlie's "UTA" is no ESPN abbreviation; the full name finds the team.
    EXPECT_EQ(BDLTeam({u"UTA"_s, u"Utah Jazz"_s}).espn(nba)->id, u"26"_s);
    // A name not in the table falls back to the abbreviation.
    EXPECT_EQ(BDLTeam({u"LAC"_s, u"Los Angeles Clippers"_s}).espn(nba)->id, u"12"_s);
    // With no full name at all, matching goes straight to the abbreviation.
    EXPECT_EQ(BDLTeam({u"LAC"_s, std::nullopt}).espn(nba)->id, u"12"_s);
    // Exact, letter case included.
    EXPECT_FALSE(BDLTeam({u"lac"_s, u"la clippers"_s}).espn(nba).has_value());
    EXPECT_FALSE(BDLTeam({u"XYZ"_s, u"Seattle SuperSonics"_s}).espn(nba).has_value());
    // A team with neither name nor abbreviation matches nothing.
    EXPECT_FALSE(BDLTeam{}.espn(nba).has_value());
}

// --- State ----------------------------------------------------------------------------------

struct NamedStateCase
{
    const char *name;
    std::optional<QString> statusState;
    std::optional<GameState> state;
};
QUENZO_PRINT_CASE_BY_NAME(NamedStateCase)

class BalldontlieNamedState : public ::testing::TestWithParam<NamedStateCase>
{
};

// Only these exact lower-case words count: in_progress, delayed and suspended read as Live; final,
// postponed, canceled and abandoned read as Post; any other word, including "scheduled" and the
// empty text, reads as no state.
TEST_P(BalldontlieNamedState, MapsExactWords)
{
    EXPECT_EQ(namedState(GetParam().statusState), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(Table, BalldontlieNamedState,
                         ::testing::Values(NamedStateCase{"Absent", std::nullopt, std::nullopt},
                                           NamedStateCase{"InProgress", u"in_progress"_s, GameState::Live},
                                           NamedStateCase{"Delayed", u"delayed"_s, GameState::Live},
                                           NamedStateCase{"Suspended", u"suspended"_s, GameState::Live},
                                           NamedStateCase{"Final", u"final"_s, GameState::Post},
                                           NamedStateCase{"Postponed", u"postponed"_s, GameState::Post},
                                           NamedStateCase{"Canceled", u"canceled"_s, GameState::Post},
                                           NamedStateCase{"Abandoned", u"abandoned"_s, GameState::Post},
                                           NamedStateCase{"OtherLetterCase", u"In Progress"_s, std::nullopt},
                                           NamedStateCase{"CapitalFinal", u"Final"_s, std::nullopt},
                                           NamedStateCase{"Scheduled", u"scheduled"_s, std::nullopt},
                                           NamedStateCase{"Empty", u""_s, std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

/** One game record's own keys, without its teams, and the state it reads as. */
struct RecordStateCase
{
    const char *name;
    QByteArray fields;
    GameState state;
};
QUENZO_PRINT_CASE_BY_NAME(RecordStateCase)

namespace {

// Builds a one-game page with empty team objects so that the given fields alone decide the state;
// an empty field list adds no comma, keeping the JSON valid, and record("") yields
// {"data":[{"id":1,"home_team":{},"visitor_team":{}}]}.
QByteArray record(const QByteArray &fields)
{
    QByteArray body = R"({"data":[{"id":1,"home_team":{},"visitor_team":{})";
    if (!fields.isEmpty())
        body += ',' + fields;
    return body + "}]}";
}

} // namespace

class BalldontlieNbaState : public ::testing::TestWithParam<RecordStateCase>
{
};

TEST_P(BalldontlieNbaState, ComesFromTheNamedStateElseFromWhatTheRecordSays)
{
    // Each body must decode, because state() is asked of the decoded record, not of a mapped Game.
    const Result<Page<NBAGameDTO>> page = nbaGames(record(GetParam().fields));
    ASSERT_TRUE(page.ok()) << page.error().description().toStdString();
    EXPECT_EQ(page->data.at(0).state(), GetParam().state);
}

// Without a named state: a status beginning with "Final" in any letter case reads as Post, even
// with no period. A Boolean true postponed reads as Post, even over a start time. A status that is
// a start time reads as Pre, even with period 1. No status, or a period that is missing, zero or
// negative, reads as Pre. Any other status with a positive period reads as Live.
INSTANTIATE_TEST_SUITE_P(
    Table, BalldontlieNbaState,
    ::testing::Values(
        // A named state is kept whatever else the record says.
        RecordStateCase{"NamedLiveOverFinalStatus", R"("status_state":"in_progress","status":"Final","period":4)",
                        GameState::Live},
        RecordStateCase{"NamedFinalOverQuarter", R"("status_state":"final","status":"4th Qtr","period":4)",
                        GameState::Post},
        RecordStateCase{"NamedPostponedOverStartTime",
                        R"("status_state":"postponed","status":"2026-01-15T19:00:00Z","period":0)", GameState::Post},
        // An unnamed word counts as none.
        RecordStateCase{"UnnamedWordFinalStatus", R"("status_state":"scheduled","status":"Final","period":4)",
                        GameState::Post},
        RecordStateCase{"UnnamedWordQuarter", R"("status_state":"In Progress","status":"3rd Qtr","period":3)",
                        GameState::Live},
        // The public API's records.
        RecordStateCase{"Final", R"("status":"Final","period":4,"time":"Final","postponed":false)", GameState::Post},
        RecordStateCase{"FinalInCapitals", R"("status":"FINAL","period":5)", GameState::Post},
        RecordStateCase{"FinalWithoutPeriod", R"("status":"Final")", GameState::Post},
        RecordStateCase{"PostponedBeforeTipOff", R"("status":"2026-01-15T19:00:00Z","period":0,"postponed":true)",
                        GameState::Post},
        RecordStateCase{"StartTime", R"("status":"2026-01-15T19:00:00Z","period":0,"postponed":false)", GameState::Pre},
        // Only the Boolean true postpones; a value of another kind neither does nor fails the page.
        RecordStateCase{"PostponedAsText", R"("status":"3rd Qtr","period":3,"postponed":"true")", GameState::Live},
        RecordStateCase{"PostponedAsNumber", R"("status":"3rd Qtr","period":3,"postponed":1)", GameState::Live},
        RecordStateCase{"PostponedAsObject", R"("status":"3rd Qtr","period":3,"postponed":{"value":true})", GameState::Live},
        RecordStateCase{"StartTimeWithFraction", R"("status":"2026-01-15T19:00:00.000Z","period":0)", GameState::Pre},
        RecordStateCase{"StartTimeWithAPeriod", R"("status":"2026-01-15T19:00:00Z","period":1)", GameState::Pre},
        RecordStateCase{"PeriodZero", R"("status":"1st Qtr","period":0,"time":"12:00")", GameState::Pre},
        RecordStateCase{"NegativePeriod", R"("status":"1st Qtr","period":-1)", GameState::Pre},
        RecordStateCase{"NoPeriod", R"("status":"1st Qtr")", GameState::Pre},
        RecordStateCase{"NoStatus", R"("period":3,"time":"5:00")", GameState::Pre},
        RecordStateCase{"NothingAtAll", "", GameState::Pre},
        RecordStateCase{"FirstQuarter", R"("status":"1st Qtr","period":1,"time":"11:02")", GameState::Live},
        RecordStateCase{"Halftime", R"("status":"Halftime","period":2,"time":"")", GameState::Live},
        RecordStateCase{"FourthQuarter", R"("status":"4th Qtr","period":4,"time":"0:35")", GameState::Live},
        RecordStateCase{"Overtime", R"("status":"OT","period":5,"time":"1:05")", GameState::Live},
        // "Final" must begin the status.
        RecordStateCase{"FinalNotAtTheStart", R"("status":"Not Final","period":4)", GameState::Live}),
    [](const auto &info) { return std::string(info.param.name); });

class BalldontlieNflState : public ::testing::TestWithParam<RecordStateCase>
{
};

// Only status_state and status are read for NFL; no period or postponed case appears in this
// table.
TEST_P(BalldontlieNflState, ComesFromTheNamedStateElseFromTheStatus)
{
    const Result<Page<NFLGameDTO>> page = nflGames(record(GetParam().fields));
    ASSERT_TRUE(page.ok()) << page.error().description().toStdString();
    EXPECT_EQ(page->data.at(0).state(), GetParam().state);
}

// A status beginning with "Final" in any case, such as "Final/OT", reads as Post. A quarter,
// clock-and-quarter, halftime or overtime status reads as Live. A kick-off time, an ISO start
// time, "Scheduled" or no status reads as Pre.
INSTANTIATE_TEST_SUITE_P(
    Table, BalldontlieNflState,
    ::testing::Values(RecordStateCase{"NamedLiveOverFinalStatus", R"("status_state":"delayed","status":"Final")",
                                      GameState::Live},
                      RecordStateCase{"NamedFinalWithoutStatus", R"("status_state":"final")", GameState::Post},
                      RecordStateCase{"UnnamedWordQuarter", R"("status_state":"scheduled","status":"3rd")",
                                      GameState::Live},
                      RecordStateCase{"Final", R"("status":"Final")", GameState::Post},
                      RecordStateCase{"FinalOvertime", R"("status":"Final/OT")", GameState::Post},
                      RecordStateCase{"FinalInLowerCase", R"("status":"final")", GameState::Post},
                      RecordStateCase{"FirstQuarter", R"("status":"1st Quarter")", GameState::Live},
                      RecordStateCase{"ClockAndQuarter", R"("status":"12:14 - 2nd")", GameState::Live},
                      RecordStateCase{"Halftime", R"("status":"Halftime")", GameState::Live},
                      RecordStateCase{"Overtime", R"("status":"OT")", GameState::Live},
                      RecordStateCase{"KickOffTime", R"("status":"1:00 PM ET")", GameState::Pre},
                      RecordStateCase{"StartTime", R"("status":"2024-09-08T17:00:00.000Z")", GameState::Pre},
                      RecordStateCase{"Scheduled", R"("status":"Scheduled")", GameState::Pre},
                      RecordStateCase{"NoStatus", "", GameState::Pre}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Start times ----------------------------------------------------------------------------

struct StartCase
{
    const char *name;
    QString text;
    std::optional<QDateTime> expected;
};
QUENZO_PRINT_CASE_BY_NAME(StartCase)

class BalldontlieStartTime : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(BalldontlieStartTime, ParsesInternetDateTimes)
{
    // startTime returns no value for any text it rejects rather than an invalid QDateTime.
    EXPECT_EQ(startTime(GetParam().text), GetParam().expected);
}

namespace {

// Fixes the calendar day so that each case only states the time; e.g. "2024-09-08T13:00:00-04:00"
// must equal utc(17, 0, 0) once the offset is applied.
QDateTime utc(int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(2024, 9, 8), QTime(hour, minute, second, msec), QTimeZone::utc());
}

} // namespace

// The accepted form needs a "T", whole seconds, and either "Z" or a colon-separated offset. A
// fraction needs at least one digit and is cut to milliseconds, so ".123456" gives 123 and ".5"
// gives 500. Impossible days or hours, a missing part and trailing text all yield no value.
INSTANTIATE_TEST_SUITE_P(
    Table, BalldontlieStartTime,
    ::testing::Values(StartCase{"FractionalSeconds", u"2024-09-08T17:00:00.123Z"_s, utc(17, 0, 0, 123)},
                      StartCase{"WholeSeconds", u"2024-09-08T17:00:00Z"_s, utc(17, 0, 0)},
                      StartCase{"LongFraction", u"2024-09-08T17:00:00.123456Z"_s, utc(17, 0, 0, 123)},
                      StartCase{"ShortFraction", u"2024-09-08T17:00:00.5Z"_s, utc(17, 0, 0, 500)},
                      StartCase{"NegativeOffset", u"2024-09-08T13:00:00-04:00"_s, utc(17, 0, 0)},
                      StartCase{"PositiveOffsetWithFraction", u"2024-09-08T19:00:00.000+02:00"_s, utc(17, 0, 0)},
                      StartCase{"BareDate", u"2024-09-08"_s, std::nullopt},
                      StartCase{"NoSeconds", u"2024-09-08T17:00Z"_s, std::nullopt},
                      StartCase{"NoZone", u"2024-09-08T17:00:00"_s, std::nullopt},
                      StartCase{"OffsetWithoutColon", u"2024-09-08T17:00:00+0000"_s, std::nullopt},
                      StartCase{"SpaceForT", u"2024-09-08 17:00:00Z"_s, std::nullopt},
                      StartCase{"EmptyFraction", u"2024-09-08T17:00:00.Z"_s, std::nullopt},
                      StartCase{"NoSuchDay", u"2024-02-30T17:00:00Z"_s, std::nullopt},
                      StartCase{"NoSuchHour", u"2024-09-08T24:00:00Z"_s, std::nullopt},
                      StartCase{"TrailingText", u"2024-09-08T17:00:00Zjunk"_s, std::nullopt},
                      StartCase{"Empty", QString(), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// --- NFL period and ordinal -----------------------------------------------------------------

struct NflPeriodCase
{
    const char *name;
    std::optional<QString> status;
    int period;
};
QUENZO_PRINT_CASE_BY_NAME(NflPeriodCase)

class BalldontlieNflPeriod : public ::testing::TestWithParam<NflPeriodCase>
{
};

TEST_P(BalldontlieNflPeriod, ReadsTheQuarterFromTheStatus)
{
    // nflPeriod gives 0 whenever no quarter can be read, never an error.
    EXPECT_EQ(nflPeriod(GetParam().status), GetParam().period);
}

// "Half" anywhere gives 2, even after "1st" in "End of 1st Half". Ordinals 1st to 4th match in any
// case. Any overtime, "2OT" included, gives 5. A spelled-out " Quarter" is accepted only at the
// end, so "3rd Quarter Delay" gives 0.
INSTANTIATE_TEST_SUITE_P(Table, BalldontlieNflPeriod,
                         ::testing::Values(NflPeriodCase{"Absent", std::nullopt, 0},
                                           NflPeriodCase{"Halftime", u"Halftime"_s, 2},
                                           NflPeriodCase{"HalfAnywhere", u"End of 1st Half"_s, 2},
                                           NflPeriodCase{"First", u"1st"_s, 1},
                                           NflPeriodCase{"SecondWithClock", u"12:14 - 2nd"_s, 2},
                                           NflPeriodCase{"Third", u"3rd"_s, 3},
                                           NflPeriodCase{"FourthUpperCase", u"4TH"_s, 4},
                                           NflPeriodCase{"Overtime", u"OT"_s, 5},
                                           NflPeriodCase{"DoubleOvertime", u"2OT"_s, 5},
                                           NflPeriodCase{"Final", u"Final"_s, 0},
                                           NflPeriodCase{"QuarterSpelledOut", u"3rd Quarter"_s, 3},
                                           NflPeriodCase{"EndOfQuarter", u"End of 1st Quarter"_s, 1},
                                           NflPeriodCase{"QuarterNotAtTheEnd", u"3rd Quarter Delay"_s, 0},
                                           NflPeriodCase{"Empty", u""_s, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Periods 1 to 4 take English ordinals; 5 is "OT" and each further period n is "(n-4)OT", so 7
// gives "3OT"; zero and negative periods give empty text.
TEST(BalldontlieParser, OrdinalLabelsPeriods)
{
    EXPECT_EQ(ordinal(1), u"1st"_s);
    EXPECT_EQ(ordinal(2), u"2nd"_s);
    EXPECT_EQ(ordinal(3), u"3rd"_s);
    EXPECT_EQ(ordinal(4), u"4th"_s);
    EXPECT_EQ(ordinal(5), u"OT"_s);
    EXPECT_EQ(ordinal(6), u"2OT"_s);
    EXPECT_EQ(ordinal(7), u"3OT"_s);
    EXPECT_EQ(ordinal(0), QString());
    EXPECT_EQ(ordinal(-2), QString());
}

// --- NBA status line ------------------------------------------------------------------------

struct NbaDetailCase
{
    const char *name;
    GameState state;
    std::optional<QString> status;
    qint64 period;
    std::optional<QString> time;
    QString detail;
    QString clock;
};
QUENZO_PRINT_CASE_BY_NAME(NbaDetailCase)

class BalldontlieNbaDetail : public ::testing::TestWithParam<NbaDetailCase>
{
};

TEST_P(BalldontlieNbaDetail, GivesStatusLineAndClock)
{
    const NbaDetailCase &c = GetParam();
    // NbaDetail carries the shown status line and, for a running clock only, the clock text.
    const NbaDetail line = nbaDetail(c.state, c.status, c.period, c.time);
    EXPECT_EQ(line.detail, c.detail);
    EXPECT_EQ(line.clock, c.clock);
}

namespace {

// Short aliases keep each table row on one line; none is an empty optional status or time.
constexpr GameState Pre = GameState::Pre;
constexpr GameState Live = GameState::Live;
constexpr GameState Post = GameState::Post;
const std::optional<QString> none;

} // namespace

// For Live games the time is trimmed of spaces and tabs only, so a line break stays. A leading
// period prefix such as "Q2 " or "2OT " is removed, and a clock starting with ":" gains a 0, so
// ":45.2" becomes "0:45.2". The detail is then clock, " - ", ordinal(period). A halftime time or a
// "HALF" status gives "Halftime". A zero clock, no time, a status beginning with "End" (exact
// case) or a time beginning with "end" (any case) gives "End of" plus the ordinal. Period 0 gives
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, BalldontlieNbaDetail,
    ::testing::Values(
        NbaDetailCase{"LiveQuarterPrefix", Live, u"2nd Qtr"_s, 2, u"Q2 5:32"_s, u"5:32 - 2nd"_s, u"5:32"_s},
        NbaDetailCase{"LiveSecondsOnly", Live, u"4th Qtr"_s, 4, u"Q4 :45.2"_s, u"0:45.2 - 4th"_s, u"0:45.2"_s},
        NbaDetailCase{"LiveOvertime", Live, u"OT"_s, 5, u"OT 1:05"_s, u"1:05 - OT"_s, u"1:05"_s},
        NbaDetailCase{"LiveDoubleOvertime", Live, u"2OT"_s, 6, u"2OT 0:31"_s, u"0:31 - 2OT"_s, u"0:31"_s},
        NbaDetailCase{"LiveTimeInSpacesAndTabs", Live, none, 1, u" \tQ1 11:02\t "_s, u"11:02 - 1st"_s, u"11:02"_s},
        NbaDetailCase{"LiveTimeWithoutPrefix", Live, none, 3, u"7:00"_s, u"7:00 - 3rd"_s, u"7:00"_s},
        NbaDetailCase{"LiveHalftimeTime", Live, u"2nd Qtr"_s, 2, u"Halftime"_s, u"Halftime"_s, QString()},
        NbaDetailCase{"LiveHalfInStatus", Live, u"HALF"_s, 2, u"Q2 0:00"_s, u"Halftime"_s, QString()},
        NbaDetailCase{"LiveEndOfQuarterClock", Live, u"3rd Qtr"_s, 3, u"Q3 0:00"_s, u"End of 3rd"_s, QString()},
        NbaDetailCase{"LiveZeroTenths", Live, none, 3, u"Q3 0.0"_s, u"End of 3rd"_s, QString()},
        NbaDetailCase{"LiveZeroWithTenths", Live, none, 1, u"0:00.0"_s, u"End of 1st"_s, QString()},
        NbaDetailCase{"LiveStatusBeginsWithEnd", Live, u"End of 3rd Qtr"_s, 3, u"Q3 2:00"_s, u"End of 3rd"_s, QString()},
        NbaDetailCase{"LiveStatusEndInOtherCase", Live, u"end"_s, 3, u"Q3 2:00"_s, u"2:00 - 3rd"_s, u"2:00"_s},
        NbaDetailCase{"LiveTimeBeginsWithEnd", Live, none, 4, u"end of 4th"_s, u"End of 4th"_s, QString()},
        NbaDetailCase{"LiveNoTime", Live, u"3rd Qtr"_s, 3, none, u"End of 3rd"_s, QString()},
        NbaDetailCase{"LiveLineBreakKept", Live, none, 2, u"Q2 5:32\n"_s, u"5:32\n - 2nd"_s, u"5:32\n"_s},
        NbaDetailCase{"LivePeriodZero", Live, u"1st Qtr"_s, 0, u"Q1 12:00"_s, QString(), QString()},
        NbaDetailCase{"Pre", Pre, u"7:30 pm ET"_s, 0, none, u"7:30 pm ET"_s, QString()},
        NbaDetailCase{"PreWithoutStatus", Pre, none, 0, u"Q1 12:00"_s, QString(), QString()},
        NbaDetailCase{"PostRegulation", Post, u"Final"_s, 4, u"Final"_s, u"Final"_s, QString()},
        NbaDetailCase{"PostWithoutStatus", Post, none, 4, none, u"Final"_s, QString()},
        NbaDetailCase{"PostOvertimeWhateverTheStatus", Post, u"Final"_s, 5, none, u"Final/OT"_s, QString()},
        NbaDetailCase{"PostDoubleOvertime", Post, u"Final"_s, 6, none, u"Final/2OT"_s, QString()},
        NbaDetailCase{"PostTripleOvertime", Post, none, 7, none, u"Final/3OT"_s, QString()}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Plays ----------------------------------------------------------------------------------

TEST(BalldontlieParser, PlaysDecodeLeniently)
{
    // Plays return an optional page inside the Result, so a body that is JSON null can succeed
    // with no page at all.
    const Result<std::optional<Page<PlayDTO>>> page = plays(fixture(u"balldontlie/plays-lenient.json"_s));
    ASSERT_TRUE(page.ok()) << page.error().description().toStdString();
    ASSERT_TRUE(page->has_value());
    const std::vector<PlayDTO> &data = (*page)->data;
    ASSERT_EQ(data.size(), 4u);
    // The next cursor is read from the page meta as for game pages.
    EXPECT_EQ((*page)->nextCursor(), 403);

    const PlayDTO::TeamDTO bills{u"BUF"_s, u"Buffalo Bills"_s};
    // The first play is fully formed, and every field decodes as written.
    EXPECT_EQ(data[0], (PlayDTO{u"4016711"_s, u"Rush"_s, u"J.Cook up the middle to BUF 34 for 6 yards."_s, 3, u"4:12"_s,
                                bills, u"BUF"_s}));
    // A numeric id becomes its decimal text; values of the wrong type are absent, a team
    // with a field of the wrong type is no team.
    PlayDTO bare;
    bare.id = u"401"_s;
    EXPECT_EQ(data[1], bare);
    // A fraction is no period; a team that is no object is no team.
    PlayDTO timeout;
    timeout.id = u"402"_s;
    timeout.type_text = u"Timeout"_s;
    EXPECT_EQ(data[2], timeout);
    PlayDTO chiefs;
    chiefs.id = u"403"_s;
    chiefs.period = 4;
    chiefs.team = PlayDTO::TeamDTO{u"KC"_s, std::nullopt};
    EXPECT_EQ(data[3], chiefs);
}

TEST(BalldontlieParser, NullBodyIsNoPageOfPlays)
{
    // Whitespace around the null does not matter; both bodies succeed with no page.
    for (const QByteArray &body : {QByteArray("null"), QByteArray(" null\n")}) {
        const Result<std::optional<Page<PlayDTO>>> page = plays(body);
        ASSERT_TRUE(page.ok()) << body.toStdString();
        EXPECT_FALSE(page->has_value());
    }
    // An empty data array differs from null: it is a page, just one with no plays.
    const Result<std::optional<Page<PlayDTO>>> empty = plays(R"({"data":[]})");
    ASSERT_TRUE(empty.ok());
    ASSERT_TRUE(empty->has_value());
    EXPECT_TRUE((*empty)->data.empty());
}

struct BrokenPlaysCase
{
    const char *name;
    QByteArray body;
};
QUENZO_PRINT_CASE_BY_NAME(BrokenPlaysCase)

class BalldontlieBrokenPlays : public ::testing::TestWithParam<BrokenPlaysCase>
{
};

TEST_P(BalldontlieBrokenPlays, FailTheWholePage)
{
    // Any failure here must be a decoding error rather than another kind of error.
    const Result<std::optional<Page<PlayDTO>>> page = plays(GetParam().body);
    ASSERT_FALSE(page.ok());
    EXPECT_TRUE(page.error().isDecodingError());
}

// Only the id is strict: each play must be an object whose id is text or a whole number, and one
// bad play fails the page even after a good one. A missing data array, a textual cursor, non-JSON
// text and an empty body fail too, unlike the body null.
INSTANTIATE_TEST_SUITE_P(
    Table, BalldontlieBrokenPlays,
    ::testing::Values(BrokenPlaysCase{"PlayWithoutId", R"({"data":[{"id":"1"},{"type_text":"Rush"}]})"},
                      BrokenPlaysCase{"NullId", R"({"data":[{"id":null}]})"},
                      BrokenPlaysCase{"FractionalId", R"({"data":[{"id":4.5}]})"},
                      BrokenPlaysCase{"BooleanId", R"({"data":[{"id":true}]})"},
                      BrokenPlaysCase{"ObjectId", R"({"data":[{"id":{"value":1}}]})"},
                      BrokenPlaysCase{"PlayNotAnObject", R"({"data":["1"]})"},
                      BrokenPlaysCase{"NoData", R"({"meta":{"next_cursor":1}})"},
                      BrokenPlaysCase{"CursorAsText", R"({"data":[],"meta":{"next_cursor":"5"}})"},
                      BrokenPlaysCase{"NotJson", "<html>busy</html>"},
                      BrokenPlaysCase{"Empty", ""}),
    [](const auto &info) { return std::string(info.param.name); });
