/*
 * Drives EspnParser::events and EspnParser::teams with JSON bodies built from small byte-string
 * builders, then checks the mapped Game and Team values or the decoding error's key path. The
 * builders nest: team goes inside competitor, competitors and status pieces are gathered in
 * EventParts and assembled by event, and events wraps one or more event records in the top-level
 * events array. mapped and onlyGame parse with league id nfl and record a non-fatal failure when
 * parsing fails or the game count is wrong, so most tests only check fields. Table cases run
 * through parameterised suites, and each case is named after its name field.
 */
#include "feeds/espnparser.h"

#include "support/expectedjson.h"
#include "support/fixtures.h"
#include "support/gamedump.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

/** A team record with an id and whatever else is given as JSON members. */
QByteArray team(const char *id, const char *members = "")
{
    // Builds the JSON by plain concatenation with no escaping, so id and members must already be
    // valid JSON fragments. For example, team("2", R"("abbreviation":"HOM")") gives
    // {"id":"2","abbreviation":"HOM"}, and an empty members adds nothing.
    QByteArray out = QByteArray(R"({"id":")") + id + '"';
    if (*members)
        out += QByteArray(",") + members;
    return out + '}';
}

// score is raw JSON text, so a quoted string, a number or an object can all be tested; nullptr
// leaves the score key out entirely.
QByteArray competitor(const char *homeAway, const QByteArray &team, const char *score = nullptr)
{
    QByteArray out = QByteArray(R"({"homeAway":")") + homeAway + R"(","team":)" + team;
    if (score)
        out += QByteArray(R"(,"score":)") + score;
    return out + '}';
}

// The defaults describe one live event (state in) with a home and an away competitor holding the
// string scores 14 and 10. Each test overrides only the pieces it exercises. Every field holds raw
// JSON text that event splices in.
struct EventParts
{
    QByteArray id = "401";
    QByteArray date = "2025-01-05T18:00:00Z";
    QByteArray state = "in";
    // Home comes first in the array. Sides are expected to be chosen by the homeAway word, not by
    // position.
    QByteArray competitors = "[" + competitor("home", team("2", R"("abbreviation":"HOM")"), R"("14")") + ","
                             + competitor("away", team("1", R"("abbreviation":"AWY")"), R"("10")") + "]";
    /** Extra members of the competition, e.g. a situation. */
    QByteArray competitionExtra;
    /** Extra members of the status object and of its type. */
    QByteArray statusExtra;
    QByteArray statusTypeExtra;
    /** Further competitions after the first. */
    QByteArray laterCompetitions;
    /** Extra members of the event, e.g. links. */
    QByteArray eventExtra;
};

// Assembles the event from the inside out. The state word and statusTypeExtra form status.type;
// statusExtra joins status; status and competitionExtra join the first competition;
// laterCompetitions are appended as further elements of the competitions array. Each extra is
// comma-prefixed only when non-empty, so empty extras still leave valid JSON.
QByteArray event(const EventParts &parts)
{
    QByteArray type = R"({"state":")" + parts.state + '"';
    if (!parts.statusTypeExtra.isEmpty())
        type += "," + parts.statusTypeExtra;
    QByteArray status = R"({"type":)" + type + "}";
    if (!parts.statusExtra.isEmpty())
        status += "," + parts.statusExtra;
    status += "}";
    QByteArray competition = R"({"competitors":)" + parts.competitors + R"(,"status":)" + status;
    if (!parts.competitionExtra.isEmpty())
        competition += "," + parts.competitionExtra;
    competition += "}";
    if (!parts.laterCompetitions.isEmpty())
        competition += "," + parts.laterCompetitions;
    // The date goes between quotes unescaped, so a date case must not contain a quote mark.
    QByteArray out = R"({"id":")" + parts.id + R"(","date":")" + parts.date + R"(","competitions":[)" + competition + "]";
    if (!parts.eventExtra.isEmpty())
        out += "," + parts.eventExtra;
    return out + "}";
}

// Joins already-built event records with commas; an empty list yields {"events":[]}.
QByteArray events(std::initializer_list<QByteArray> list)
{
    QByteArrayList all(list);
    return R"({"events":[)" + all.join(',') + "]}";
}

// Uses league id nfl, the value later expected in Game::leagueId. On failure it records a
// non-fatal failure with the error description and returns an empty vector. Callers therefore keep
// running, and their own size checks fail instead of calling value() on an error.
std::vector<Game> mapped(const QByteArray &body)
{
    Result<std::vector<Game>> games = EspnParser::events(body, u"nfl"_s);
    EXPECT_TRUE(games.ok()) << (games.ok() ? std::string() : games.error().description().toStdString());
    return games.ok() ? std::move(games).value() : std::vector<Game>{};
}

/** The one game of a one-event scoreboard. */
Game onlyGame(const EventParts &parts)
{
    // Returns a default Game when the count is wrong and nothing mapped, so the field checks that
    // follow compare against defaults instead of reading an empty vector.
    const std::vector<Game> games = mapped(events({event(parts)}));
    EXPECT_EQ(games.size(), 1u);
    return games.empty() ? Game{} : games.front();
}

// Every date case falls on 2025-01-05, the default event date, so only the time of day varies.
QDateTime utc(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2025, 1, 5), QTime(hour, minute, second), QTimeZone::utc());
}

} // namespace

TEST(EspnParser, RealisticScoreboardMapsEveryEvent)
{
    // Compares the whole mapped fixture against a stored expected dump, so any change in field
    // mapping shows up as a mismatch with that file.
    const Result<std::vector<Game>> games = EspnParser::events(fixture(u"espn/scoreboard-nfl.json"_s), u"nfl"_s);
    // ASSERT stops the test before *games is dereferenced on a failed parse.
    ASSERT_TRUE(games.ok()) << games.error().description().toStdString();
    EXPECT_TRUE(matchesExpectedJson(Dump::games(*games), u"espn/scoreboard-nfl.expected.json"_s));
}

TEST(EspnParser, RealisticTeamListIsSortedByDisplayName)
{
    // Through the expected dump this also pins down the order of the teams, not just their
    // contents.
    const Result<std::vector<Team>> teams = EspnParser::teams(fixture(u"espn/teams-nba.json"_s));
    ASSERT_TRUE(teams.ok()) << teams.error().description().toStdString();
    EXPECT_TRUE(matchesExpectedJson(Dump::teams(*teams), u"espn/teams-nba.expected.json"_s));
}

// --- Scores -------------------------------------------------------------------------------

struct ScoreCase
{
    const char *name;
    /** The JSON of "score"; nullptr leaves the key out. */
    const char *json;
    // std::nullopt means the score is expected to be absent, which is distinct from a score of
    // zero.
    std::optional<qint64> score;
};
QUENZO_PRINT_CASE_BY_NAME(ScoreCase)

class EspnScore : public ::testing::TestWithParam<ScoreCase>
{
};

TEST_P(EspnScore, ReadsEveryFormWithoutFailing)
{
    const ScoreCase &c = GetParam();
    EventParts parts;
    // Only the away score varies. The home score "7" is a control showing the other side still
    // maps normally.
    parts.competitors = "[" + competitor("away", team("1"), c.json) + "," + competitor("home", team("2"), R"("7")") + "]";
    const Game game = onlyGame(parts);
    EXPECT_EQ(game.away.score, c.score);
    EXPECT_EQ(game.home.score, 7);
}

// qint64 bounds, used for the cases at the edge of 64-bit overflow.
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();

// A string score must be an optional sign followed only by ASCII digits, with no blanks or decimal
// point, and within qint64. A number is cut toward zero (21.9 gives 21, -3.5 gives -3) and dropped
// when beyond qint64. The nearest double to 9223372036854775807 is 2^63, so its exact result shows
// the integer is not read through a double. An object takes a numeric value, falls to a string
// displayValue only when value is null or absent, and gives nothing when a present field has the
// wrong type. Every other shape gives no score without failing the event.
INSTANTIATE_TEST_SUITE_P(
    Table, EspnScore,
    ::testing::Values(ScoreCase{"StringOfDigits", R"("21")", 21}, ScoreCase{"StringWithPlus", R"("+7")", 7},
                      ScoreCase{"NegativeString", R"("-3")", -3}, ScoreCase{"EmptyString", R"("")", std::nullopt},
                      ScoreCase{"TrailingBlank", R"("21 ")", std::nullopt},
                      ScoreCase{"LeadingBlank", R"(" 21")", std::nullopt},
                      ScoreCase{"DecimalString", R"("21.0")", std::nullopt},
                      ScoreCase{"SignOnly", R"("-")", std::nullopt},
                      ScoreCase{"NonAsciiDigits", R"("\u0662\u0661")", std::nullopt},
                      ScoreCase{"StringAtTheMinimum", R"("-9223372036854775808")", int64Min},
                      ScoreCase{"StringBeyondTheRange", R"("9223372036854775808")", std::nullopt},
                      ScoreCase{"Integer", "21", 21}, ScoreCase{"FractionCutOff", "21.9", 21},
                      ScoreCase{"NegativeFractionTowardZero", "-3.5", -3},
                      ScoreCase{"LargestIntegerStaysExact", "9223372036854775807", int64Max},
                      ScoreCase{"NumberBeyondTheRange", "9223372036854775808", std::nullopt},
                      ScoreCase{"HugeNumber", "1e300", std::nullopt},
                      ScoreCase{"ObjectValueWinsOverDisplayValue", R"({"value":3.0,"displayValue":"4"})", 3},
                      ScoreCase{"ObjectDisplayValueOnly", R"({"displayValue":"4"})", 4},
                      ScoreCase{"ObjectNullValueFallsToDisplayValue", R"({"value":null,"displayValue":"4"})", 4},
                      ScoreCase{"ObjectValueOfWrongType", R"({"value":"3","displayValue":"4"})", std::nullopt},
                      ScoreCase{"ObjectDisplayValueOfWrongType", R"({"displayValue":4})", std::nullopt},
                      ScoreCase{"EmptyObject", "{}", std::nullopt}, ScoreCase{"Boolean", "true", std::nullopt},
                      ScoreCase{"Array", "[21]", std::nullopt}, ScoreCase{"Null", "null", std::nullopt},
                      ScoreCase{"Missing", nullptr, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// In the pre state scores are dropped, even the string "0" and the number 3, so a game that has
// not started carries no score.
TEST(EspnParser, PreGameScoresAreAbsentWhateverTheRecordSays)
{
    EventParts parts;
    parts.state = "pre";
    parts.competitors = "[" + competitor("away", team("1"), R"("0")") + "," + competitor("home", team("2"), "3") + "]";
    const Game game = onlyGame(parts);
    EXPECT_EQ(game.state, GameState::Pre);
    EXPECT_EQ(game.away.score, std::nullopt);
    EXPECT_EQ(game.home.score, std::nullopt);
}

// --- Event mapping ------------------------------------------------------------------------

struct DateCase
{
    const char *name;
    const char *date;
    // std::nullopt means the event holding this date is expected to be skipped, not to fail the
    // whole response.
    std::optional<QDateTime> start;
};
QUENZO_PRINT_CASE_BY_NAME(DateCase)

class EspnDate : public ::testing::TestWithParam<DateCase>
{
};

// Puts the case's date on event 1 beside a default-dated event 2. An unreadable date drops only
// event 1, so the result still ends with event 2 and has one game instead of two.
TEST_P(EspnDate, InternetDateTimeWithMinutesOnlyRetry)
{
    const DateCase &c = GetParam();
    EventParts bad;
    bad.id = "1";
    bad.date = c.date;
    EventParts good;
    good.id = "2";
    const std::vector<Game> games = mapped(events({event(bad), event(good)}));
    // The other event of the response maps either way.
    ASSERT_FALSE(games.empty());
    EXPECT_EQ(games.back().id, u"2"_s);
    if (c.start) {
        ASSERT_EQ(games.size(), 2u);
        EXPECT_EQ(games.front().date, *c.start);
    } else {
        EXPECT_EQ(games.size(), 1u);
    }
}

// Accepted forms are a full date-time with Z or a numeric offset, converted to UTC; 13:00 at
// -05:00 and 01:30 the next day at +07:30 both give 18:00 on the 5th. The retry allows missing
// seconds only together with Z. Fractional seconds, a missing zone, a lower-case z, date-only text
// and impossible days such as February 30 are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Table, EspnDate,
    ::testing::Values(DateCase{"FullUtc", "2025-01-05T18:00:30Z", utc(18, 0, 30)},
                      DateCase{"MinutesOnly", "2025-01-05T18:05Z", utc(18, 5)},
                      DateCase{"NumericOffset", "2025-01-05T13:00:00-05:00", utc(18, 0)},
                      DateCase{"OffsetAcrossMidnight", "2025-01-06T01:30:00+07:30", utc(18, 0)},
                      DateCase{"MinutesOnlyWithOffset", "2025-01-05T13:00-05:00", std::nullopt},
                      DateCase{"FractionalSeconds", "2025-01-05T18:00:00.000Z", std::nullopt},
                      DateCase{"NoZone", "2025-01-05T18:00:00", std::nullopt},
                      DateCase{"DateOnly", "2025-01-05", std::nullopt},
                      DateCase{"ImpossibleDay", "2025-02-30T18:00:00Z", std::nullopt},
                      DateCase{"LowerCaseZone", "2025-01-05T18:00:00z", std::nullopt},
                      DateCase{"NotADate", "TBD", std::nullopt}, DateCase{"Empty", "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EspnParser, StateWordsAreExact)
{
    // State words match case-sensitively. Anything other than in, post or pre, including IN, live
    // and the empty word, maps to Pre rather than failing.
    const std::pair<const char *, GameState> words[] = {
        {"in", GameState::Live}, {"post", GameState::Post}, {"pre", GameState::Pre},
        {"IN", GameState::Pre},  {"live", GameState::Pre},  {"", GameState::Pre},
    };
    for (const auto &[word, state] : words) {
        EventParts parts;
        parts.state = word;
        // Streaming the word names the failing row, since all rows share one test.
        EXPECT_EQ(onlyGame(parts).state, state) << word;
    }
}

// Exercises the optional status, situation and link fields together. The link comes from the first
// links entry; the second entry is not used.
TEST(EspnParser, StatusSituationAndLinkMapIntoTheGame)
{
    EventParts parts;
    parts.id = "401671789";
    // clock is supplied as a number, but only period and displayClock are checked.
    parts.statusExtra = R"("period":3,"displayClock":"4:12","clock":252.0)";
    // completed is supplied, but only shortDetail is asserted.
    parts.statusTypeExtra = R"("shortDetail":"4:12 - 3rd","completed":false)";
    // possession is a team id string and maps to possessionTeamId; down has no checked
    // counterpart.
    parts.competitionExtra = R"("situation":{"possession":"1","down":2})";
    parts.eventExtra = R"("links":[{"href":"https://www.espn.com/nfl/game/_/gameId/401671789"},{"href":"x"}])";
    const Game game = onlyGame(parts);
    EXPECT_EQ(game.id, u"401671789"_s);
    EXPECT_EQ(game.leagueId, u"nfl"_s);
    EXPECT_EQ(game.shortDetail, u"4:12 - 3rd"_s);
    EXPECT_EQ(game.period, 3);
    EXPECT_EQ(game.displayClock, u"4:12"_s);
    EXPECT_EQ(game.possessionTeamId, u"1"_s);
    EXPECT_EQ(game.link, QUrl(u"https://www.espn.com/nfl/game/_/gameId/401671789"_s));
    // Without a lastPlay in the situation, and with no source given anywhere, both optionals stay
    // empty.
    EXPECT_EQ(game.lastPlay, std::nullopt);
    EXPECT_EQ(game.sourceId, std::nullopt);
    EXPECT_EQ(game.away.team.id, u"1"_s);
    EXPECT_FALSE(game.away.isHome);
    EXPECT_EQ(game.home.team.id, u"2"_s);
    EXPECT_TRUE(game.home.isHome);
}

TEST(EspnParser, AbsentStatusFieldsAndUnparseableLinkGiveDefaults)
{
    EventParts parts;
    parts.eventExtra = R"("links":[{"href":"not a web address"}])";
    const Game game = onlyGame(parts);
    EXPECT_EQ(game.shortDetail, QString());
    EXPECT_EQ(game.period, 0);
    EXPECT_EQ(game.displayClock, QString());
    EXPECT_EQ(game.possessionTeamId, std::nullopt);
    EXPECT_EQ(game.link, std::nullopt);

    // An empty links array also gives no link.
    parts.eventExtra = R"("links":[])";
    EXPECT_EQ(onlyGame(parts).link, std::nullopt);
}

TEST(EspnParser, OnlyAWebPageIsTheGamesLink)
{
    // The link is opened with the system's handler on a click: nothing but a web page.
    const std::pair<const char *, std::optional<QUrl>> links[] = {
        {"https://www.espn.com/nfl/game/_/gameId/1", QUrl(u"https://www.espn.com/nfl/game/_/gameId/1"_s)},
        {"http://www.espn.com/nfl/game/_/gameId/1", QUrl(u"http://www.espn.com/nfl/game/_/gameId/1"_s)},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"smb://host/share", std::nullopt},
        {"/nfl/game/_/gameId/1", std::nullopt},
        {"https:///no-host", std::nullopt},
    };
    // Only http and https URLs with a host are kept. Other schemes, a relative path and https with
    // an empty host all give no link.
    for (const auto &[href, link] : links) {
        EventParts parts;
        parts.eventExtra = R"("links":[{"href":")" + QByteArray(href) + R"("}])";
        EXPECT_EQ(onlyGame(parts).link, link) << href;
    }
}

TEST(EspnParser, OnlyExactAwayAndHomeOfTheFirstCompetitionCount)
{
    EventParts thirdCompetitor;
    thirdCompetitor.id = "third";
    thirdCompetitor.competitors = "[" + competitor("Away", team("9")) + "," + competitor("home", team("2")) + ","
                                  + competitor("away", team("1")) + "," + competitor("home", team("8")) + "]";
    EventParts capitals;
    capitals.id = "capitals";
    capitals.competitors = "[" + competitor("AWAY", team("1")) + "," + competitor("HOME", team("2")) + "]";
    EventParts noHome;
    noHome.id = "no-home";
    noHome.competitors = "[" + competitor("away", team("1")) + "," + competitor("neutral", team("2")) + "]";
    // Written by hand because event always emits at least one competition.
    const QByteArray noCompetitions = R"({"id":"none","date":"2025-01-05T18:00Z","competitions":[]})";

    const std::vector<Game> games = mapped(events({event(thirdCompetitor), event(capitals), event(noHome), noCompetitions}));
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].id, u"third"_s);
    EXPECT_EQ(games[0].away.team.id, u"1"_s);
    EXPECT_EQ(games[0].home.team.id, u"2"_s);
}

TEST(EspnParser, LaterCompetitionsAreIgnoredButStillChecked)
{
    EventParts parts;
    parts.laterCompetitions = R"({"competitors":[],"status":{"type":{"state":"pre"}}})";
    const std::vector<Game> games = mapped(events({event(parts)}));
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].state, GameState::Live);

    // A later competition must still decode. Without a status it fails the whole response, and the
    // key path points into competitions[1].
    parts.laterCompetitions = R"({"competitors":[]})";
    const Result<std::vector<Game>> broken = EspnParser::events(events({event(parts)}), u"nfl"_s);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().decodingError()->keyPath, u"events[0].competitions[1].status"_s);
}

// --- Last play ----------------------------------------------------------------------------

TEST(EspnParser, LastPlayTextLosesBlanksAtBothEndsButKeepsLineBreaks)
{
    // Trimming removes blanks, including non-ASCII ones, from both ends. Line breaks do not count
    // as blanks, so trimming stops at them: an end that is a line break keeps that end, and any
    // spaces before it, unchanged. All-blank text becomes an empty string.
    const std::pair<QString, QString> texts[] = {
        {u" \u00a0\tL.Jackson pass short right \u2003\t"_s, u"L.Jackson pass short right"_s},
        {u"End of quarter  \n"_s, u"End of quarter  \n"_s},
        {u"\n Kickoff"_s, u"\n Kickoff"_s},
        {u"   "_s, QString()},
    };
    for (const auto &[text, trimmed] : texts) {
        EventParts parts;
        // Encodes the text as a one-element JSON array and strips the brackets, which leaves a
        // correctly escaped quoted string to splice in.
        const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        parts.competitionExtra = R"("situation":{"lastPlay":{"id":"p1","text":)" + quoted + "}}";
        const Game game = onlyGame(parts);
        ASSERT_TRUE(game.lastPlay.has_value());
        EXPECT_EQ(game.lastPlay->text, trimmed);
    }
}

TEST(EspnParser, LastPlayFields)
{
    EventParts parts;
    parts.competitionExtra =
        R"("situation":{"lastPlay":{"id":"p1","type":{"id":"24","text":"Pass Reception"},"text":"A catch",)"
        R"("start":{"team":{"id":"1"}},"end":{"yardLine":30}}})";
    const Game game = onlyGame(parts);
    ASSERT_TRUE(game.lastPlay.has_value());
    EXPECT_EQ(*game.lastPlay, (Play{u"p1"_s, u"24"_s, u"Pass Reception"_s, u"A catch"_s, u"1"_s, std::nullopt}));

    // An id alone is enough: the play maps with empty strings and no optional values.
    parts.competitionExtra = R"("situation":{"lastPlay":{"id":"p2"}})";
    EXPECT_EQ(onlyGame(parts).lastPlay, (Play{u"p2"_s, {}, {}, {}, std::nullopt, std::nullopt}));

    // Without an id the last play is dropped entirely, while the event itself still maps.
    parts.competitionExtra = R"("situation":{"lastPlay":{"type":{"id":"24"},"text":"No id"}})";
    EXPECT_EQ(onlyGame(parts).lastPlay, std::nullopt);
}

// --- Teams --------------------------------------------------------------------------------

struct TeamCase
{
    const char *name;
    QByteArray record;
    Team team;
};
QUENZO_PRINT_CASE_BY_NAME(TeamCase)

class EspnTeam : public ::testing::TestWithParam<TeamCase>
{
};

TEST_P(EspnTeam, FallsBackForMissingNames)
{
    const TeamCase &c = GetParam();
    EventParts parts;
    parts.competitors = "[" + competitor("away", c.record) + "," + competitor("home", team("2")) + "]";
    EXPECT_EQ(onlyGame(parts).away.team, c.team);

    // The team list maps records the same way.
    const QByteArray list = R"({"sports":[{"leagues":[{"teams":[{"team":)" + c.record + "}]}]}]}";
    const Result<std::vector<Team>> teams = EspnParser::teams(list);
    ASSERT_TRUE(teams.ok());
    ASSERT_EQ(teams->size(), 1u);
    EXPECT_EQ(teams->front(), c.team);
}

// The expected Teams show the fallbacks. Abbreviation is the record's own, else the first three
// characters of the record's displayName upper-cased, with a letter and its combining mark
// counting as one, else ?. displayName falls back to the abbreviation, then to id.
// shortDisplayName falls back to the record's displayName, then to id, but an empty one stays
// empty. Colours pass through unchanged. logo wins over logos, otherwise the first logos href is
// used.
INSTANTIATE_TEST_SUITE_P(
    Table, EspnTeam,
    ::testing::Values(
        TeamCase{"OnlyId", team("5"), Team{u"5"_s, u"?"_s, u"5"_s, u"5"_s, {}, {}, {}}},
        TeamCase{"DisplayNameOnly", team("2", R"("displayName":"Boston Celtics")"),
                 Team{u"2"_s, u"BOS"_s, u"Boston Celtics"_s, u"Boston Celtics"_s, {}, {}, {}}},
        TeamCase{"AbbreviationOnly", team("2", R"("abbreviation":"BOS")"),
                 Team{u"2"_s, u"BOS"_s, u"BOS"_s, u"2"_s, {}, {}, {}}},
        TeamCase{"ShortDisplayNameWins", team("2", R"("displayName":"Boston Celtics","shortDisplayName":"Celtics")"),
                 Team{u"2"_s, u"BOS"_s, u"Boston Celtics"_s, u"Celtics"_s, {}, {}, {}}},
        TeamCase{"ShortNameDisplayName", team("2", R"("displayName":"Boston Celtics","shortDisplayName":"")"),
                 Team{u"2"_s, u"BOS"_s, u"Boston Celtics"_s, QString(), {}, {}, {}}},
        TeamCase{"CombiningMarksCountAsOneCharacter", team("3", "\"displayName\":\"e\xcc\x81" "cole\""),
                 Team{u"3"_s, u"E\u0301CO"_s, u"e\u0301cole"_s, u"e\u0301cole"_s, {}, {}, {}}},
        TeamCase{"NonAsciiUpperCased", team("4", R"("displayName":"Åb")"), Team{u"4"_s, u"ÅB"_s, u"Åb"_s, u"Åb"_s, {}, {}, {}}},
        TeamCase{"ColoursAsDelivered", team("6", R"("abbreviation":"X","color":"E31837","alternateColor":"")"),
                 Team{u"6"_s, u"X"_s, u"X"_s, u"6"_s, u"E31837"_s, QString(), {}}},
        TeamCase{"LogoWinsOverLogos", team("7", R"("abbreviation":"X","logo":"a.png","logos":[{"href":"b.png"}])"),
                 Team{u"7"_s, u"X"_s, u"X"_s, u"7"_s, {}, {}, u"a.png"_s}},
        TeamCase{"FirstOfLogos", team("8", R"("abbreviation":"X","logos":[{"href":"b.png"},{"href":"c.png"}])"),
                 Team{u"8"_s, u"X"_s, u"X"_s, u"8"_s, {}, {}, u"b.png"_s}},
        TeamCase{"EmptyLogos", team("9", R"("abbreviation":"X","logos":[],"logo":null)"),
                 Team{u"9"_s, u"X"_s, u"X"_s, u"9"_s, {}, {}, {}}}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// Builds a team-list body whose wrappers hold only id and displayName. Each name is JSON-escaped
// through a one-element array with the brackets removed, and name must be UTF-8.
QByteArray teamList(std::initializer_list<std::pair<const char *, const char *>> idsAndNames)
{
    QByteArrayList wrappers;
    for (const auto &[id, name] : idsAndNames) {
        const QByteArray quoted = QJsonDocument(QJsonArray{QString::fromUtf8(name)}).toJson(QJsonDocument::Compact);
        wrappers.append(R"({"team":{"id":")" + QByteArray(id) + R"(","displayName":)" + quoted.mid(1).chopped(1) + "}}");
    }
    return R"({"sports":[{"leagues":[{"teams":[)" + wrappers.join(',') + "]}]}]}";
}

// A failed result gives an empty list, so an order check against a non-empty list fails instead of
// dereferencing an error.
QStringList idsOf(const Result<std::vector<Team>> &teams)
{
    QStringList ids;
    if (teams.ok()) {
        for (const Team &team : *teams)
            ids.append(team.id);
    }
    return ids;
}

} // namespace

TEST(EspnTeamSort, EqualNamesKeepTheirResponseOrder)
{
    const auto teams = EspnParser::teams(teamList({{"3", "Miami"}, {"1", "Atlanta"}, {"9", "Miami"}, {"2", "Miami"}}));
    EXPECT_EQ(idsOf(teams), (QStringList{u"1"_s, u"3"_s, u"9"_s, u"2"_s}));
}

TEST(EspnTeamSort, PlainCodePointOrderAfterCanonicalNormalisation)
{
    // Capitals before lower case; a decomposed É sorts as the precomposed one (after Z);
    // a character beyond the Basic Multilingual Plane after U+FF21, unlike UTF-16 order.
    const auto teams = EspnParser::teams(teamList({{"emoji", "\xf0\x9f\x98\x80"},
                                                   {"fullwidth", "\xef\xbc\xa1"},
                                                   {"decomposed", "E\xcc\x81" "cole"},
                                                   {"lower", "ecole"},
                                                   {"zeta", "Zeta"},
                                                   {"plain", "Ecole"}}));
    EXPECT_EQ(idsOf(teams), (QStringList{u"plain"_s, u"zeta"_s, u"lower"_s, u"decomposed"_s, u"fullwidth"_s, u"emoji"_s}));
}

TEST(EspnTeamSort, NoSportOrNoLeagueGivesAnEmptyList)
{
    for (const QByteArray &body : {QByteArray(R"({"sports":[]})"), QByteArray(R"({"sports":[{"leagues":[]}]})"),
                                  QByteArray(R"({"sports":[{"leagues":[{"teams":[]}]}]})")}) {
        const Result<std::vector<Team>> teams = EspnParser::teams(body);
        ASSERT_TRUE(teams.ok()) << body.toStdString();
        EXPECT_TRUE(teams->empty());
    }
}

TEST(EspnTeamSort, OnlyTheFirstLeagueOfTheFirstSportButAllAreChecked)
{
    const QByteArray body = R"({"sports":[{"leagues":[{"teams":[{"team":{"id":"1"}}]},{"teams":[{"team":{"id":"2"}}]}]},)"
                            R"({"leagues":[{"teams":[{"team":{"id":"3"}}]}]}]})";
    EXPECT_EQ(idsOf(EspnParser::teams(body)), QStringList{u"1"_s});

    const QByteArray broken = R"({"sports":[{"leagues":[{"teams":[{"team":{"id":"1"}}]},{"teams":[{"team":{}}]}]}]})";
    const Result<std::vector<Team>> teams = EspnParser::teams(broken);
    ASSERT_FALSE(teams.ok());
    EXPECT_EQ(teams.error().decodingError()->keyPath, u"sports[0].leagues[1].teams[0].team.id"_s);
}

// --- Records that fail the whole response -------------------------------------------------

struct BrokenCase
{
    const char *name;
    QByteArray body;
    // The expected path, in the same events[i].member form that the error reports.
    const char *keyPath;
};
QUENZO_PRINT_CASE_BY_NAME(BrokenCase)

class EspnBrokenRecord : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P(EspnBrokenRecord, FailsTheWholeScoreboardNamingTheKeyPath)
{
    const BrokenCase &c = GetParam();
    const Result<std::vector<Game>> games = EspnParser::events(c.body, u"nfl"_s);
    ASSERT_FALSE(games.ok());
    ASSERT_TRUE(games.error().isDecodingError());
    EXPECT_EQ(games.error().decodingError()->keyPath, QLatin1StringView(c.keyPath));
}

namespace {

// Puts a default valid event first, so each broken record sits at events[1] and shows that one bad
// record fails the response even after a good one.
QByteArray withSecond(const EventParts &second)
{
    return events({event(EventParts{}), event(second)});
}

// Replaces the away competitor with raw text, keeping a valid home competitor beside it.
EventParts competitorsOf(const QByteArray &away)
{
    EventParts parts;
    parts.competitors = "[" + away + "," + competitor("home", team("2")) + "]";
    return parts;
}

// Each of these builders fills one extra slot of an otherwise default event.
EventParts withStatus(const QByteArray &statusExtra)
{
    EventParts parts;
    parts.statusExtra = statusExtra;
    return parts;
}

EventParts withCompetition(const QByteArray &extra)
{
    EventParts parts;
    parts.competitionExtra = extra;
    return parts;
}

EventParts withEvent(const QByteArray &extra)
{
    EventParts parts;
    parts.eventExtra = extra;
    return parts;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Table, EspnBrokenRecord,
    ::testing::Values(
        BrokenCase{"TeamWithoutId", withSecond(competitorsOf(R"({"homeAway":"away","team":{"abbreviation":"X"}})")),
                   "events[1].competitions[0].competitors[0].team.id"},
        BrokenCase{"PeriodAsText", withSecond(withStatus(R"("period":"3")")), "events[1].competitions[0].status.period"},
        BrokenCase{"FractionalPeriod", withSecond(withStatus(R"("period":2.5)")), "events[1].competitions[0].status.period"},
        BrokenCase{"PeriodBeyondInt", withSecond(withStatus(R"("period":4294967296)")),
                   "events[1].competitions[0].status.period"},
        BrokenCase{"ClockAsNumber", withSecond(withStatus(R"("displayClock":0)")),
                   "events[1].competitions[0].status.displayClock"},
        BrokenCase{"IdAsNumber", R"({"events":[{"id":401,"date":"2025-01-05T18:00Z","competitions":[]}]})", "events[0].id"},
        BrokenCase{"MissingDate", R"({"events":[{"id":"1","competitions":[]}]})", "events[0].date"},
        BrokenCase{"MissingCompetitions", R"({"events":[{"id":"1","date":"x"}]})", "events[0].competitions"},
        BrokenCase{"MissingHomeAway", withSecond(competitorsOf(R"({"team":{"id":"1"}})")),
                   "events[1].competitions[0].competitors[0].homeAway"},
        BrokenCase{"NullTeam", withSecond(competitorsOf(R"({"homeAway":"away","team":null})")),
                   "events[1].competitions[0].competitors[0].team"},
        BrokenCase{"LogoEntryWithoutHref",
                   withSecond(competitorsOf(R"({"homeAway":"away","team":{"id":"1","logos":[{"width":500}]}})")),
                   "events[1].competitions[0].competitors[0].team.logos[0].href"},
        BrokenCase{"LaterLinkWithoutHref", withSecond(withEvent(R"("links":[{"href":"x"},{"text":"Box"}])")),
                   "events[1].links[1].href"},
        BrokenCase{"PossessionAsNumber", withSecond(withCompetition(R"("situation":{"possession":1})")),
                   "events[1].competitions[0].situation.possession"},
        BrokenCase{"PlayTeamIdAsNumber",
                   withSecond(withCompetition(R"("situation":{"lastPlay":{"id":"p","end":{"team":{"id":7}}}})")),
                   "events[1].competitions[0].situation.lastPlay.end.team.id"},
        BrokenCase{"MissingStateWord",
                   R"({"events":[{"id":"1","date":"x","competitions":[{"competitors":[],"status":{"type":{}}}]}]})",
                   "events[0].competitions[0].status.type.state"},
        BrokenCase{"MissingEvents", R"({"leagues":[]})", "events"},
        BrokenCase{"EventsNotAnArray", R"({"events":{}})", "events"}),
    [](const auto &info) { return std::string(info.param.name); });
