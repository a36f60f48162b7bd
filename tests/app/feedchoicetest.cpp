/*
 * Tests FeedChoice::choose, which takes a flag, a key reader, a process environment and an Info
 * dictionary and returns either a Balldontlie configuration or nothing; the log lines show that
 * nothing means ESPN. Each parameterised row builds its own environment, Info object and key
 * lambda, calls choose under a LogCapture, and checks both the result and the exact log lines with
 * their levels. A separate test counts calls to the key lambda to show that the key is read only
 * when the flag is set.
 */
#include "app/feedchoice.h"

#include "platform/log.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using FeedChoice::Balldontlie;

namespace {

// Passed into every Inputs and expected back in publicFeed results, so choose returns the address
// it is given for the key route.
const QString publicApi = u"https://api.balldontlie.io/"_s;

struct ChoiceCase
{
    const char *name;
    // The first argument to choose; the logged lines call it --balldontlie.
    bool flag;
    /** The stored key; nullptr: none. */
    const char *key;
    // Each pair is inserted even when its value is empty, so "set but empty" stays distinct from
    // "absent"; empty_variable_turns_the_info_server_off depends on that difference.
    std::vector<std::pair<const char *, const char *>> environment;
    /** "QuenzoServer" of the Info dictionary; absent: no entry. */
    std::optional<QJsonValue> infoServer;
    // nullopt means choose picked no feed; the matching log lines, if any, end in "using ESPN".
    std::optional<Balldontlie> expected;
    // Expected messages in order; an empty list means choose logs nothing at all.
    std::vector<const char *> lines;
};
QUENZO_PRINT_CASE_BY_NAME(ChoiceCase)

class FeedChoiceTest : public ::testing::TestWithParam<ChoiceCase>
{
};

// The result for the key route: the given address, the key "secret" that every keyed row stores,
// and per-league budgets. The fallback row shows that an unusable NFL value gives 5 and an
// unusable NBA value gives 60.
Balldontlie publicFeed(qint64 nfl, qint64 nba)
{
    return Balldontlie{publicApi, u"secret"_s, {{u"nfl"_s, nfl}, {u"nba"_s, nba}}};
}

// The result for the server route, with no key and fixed budgets of 60 for NFL and 30 for NBA.
Balldontlie server(const QString &address)
{
    return Balldontlie{address, std::nullopt, {{u"nfl"_s, 60}, {u"nba"_s, 30}}};
}

} // namespace

TEST_P(FeedChoiceTest, ChoosesTheFeedAndLogsIt)
{
    const ChoiceCase &row = GetParam();
    // Starts empty, so nothing from the real process environment reaches choose.
    QProcessEnvironment environment;
    for (const auto &[name, value] : row.environment)
        environment.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    QJsonObject info{{u"CFBundleShortVersionString"_s, u"1.0"_s}};
    if (row.infoServer)
        info.insert(u"QuenzoServer"_s, *row.infoServer);
    // Copies the pointer so the lambda holds it by value. A "" key yields an empty QString rather
    // than nullopt, and flag_with_empty_key_and_nothing_else_uses_espn shows that choose treats it
    // like no key.
    const char *key = row.key;
    const FeedChoice::Inputs inputs{environment, Bundle(info, std::nullopt), publicApi, [key] {
                                        return key ? std::optional<QString>(QString::fromLatin1(key)) : std::nullopt;
                                    }};

    // Created before choose so every line it logs is recorded.
    LogCapture capture;
    EXPECT_EQ(FeedChoice::choose(row.flag, inputs), row.expected);

    std::vector<QString> expectedLines;
    for (const char *line : row.lines)
        expectedLines.push_back(QString::fromUtf8(line));
    // Comparing whole vectors checks the count and the order of the lines, not only their
    // presence.
    EXPECT_EQ(capture.messages(), expectedLines);
    // A setting that cannot be honoured is a failure; the choice made is a state change.
    for (const LogCapture::Line &line : capture.lines())
        EXPECT_EQ(line.level, line.message.endsWith(u"using ESPN"_s) ? Log::Level::Error : Log::Level::Default) << line.message.toStdString();
}

// Budget parsing as the rows pin it: "" becomes 5 for NFL; "-3" and "+7" are kept as -3 and 7; "
// 7" (leading space) and a value beyond qint64 fall back to 5 and 60; both qint64 extremes pass
// unchanged. A key with the flag set wins over QUENZO_SERVER.
INSTANTIATE_TEST_SUITE_P(
    Launch, FeedChoiceTest,
    ::testing::Values(
        ChoiceCase{"nothing_configured_uses_espn_silently", false, "secret", {}, std::nullopt, std::nullopt, {}},
        ChoiceCase{"key_without_flag_is_not_used", false, "secret", {{"BALLDONTLIE_RPM_NFL", "9"}}, std::nullopt, std::nullopt, {}},
        ChoiceCase{"flag_and_key_with_budgets_and_a_server_not_consulted",
                   true,
                   "secret",
                   {{"BALLDONTLIE_RPM_NFL", ""}, {"BALLDONTLIE_RPM_NBA", "120"}, {"QUENZO_SERVER", "https://scores.example/"}},
                   std::nullopt,
                   publicFeed(5, 120),
                   {"scores: BALLDONTLIE for NFL (5/min) and NBA (120/min), ESPN for the rest"}},
        ChoiceCase{"negative_budget_is_passed_on",
                   true,
                   "secret",
                   {{"BALLDONTLIE_RPM_NFL", "-3"}, {"BALLDONTLIE_RPM_NBA", "+7"}},
                   std::nullopt,
                   publicFeed(-3, 7),
                   {"scores: BALLDONTLIE for NFL (-3/min) and NBA (7/min), ESPN for the rest"}},
        ChoiceCase{"budgets_that_are_not_plain_integers_fall_back",
                   true,
                   "secret",
                   {{"BALLDONTLIE_RPM_NFL", " 7"}, {"BALLDONTLIE_RPM_NBA", "99999999999999999999"}},
                   std::nullopt,
                   publicFeed(5, 60),
                   {"scores: BALLDONTLIE for NFL (5/min) and NBA (60/min), ESPN for the rest"}},
        ChoiceCase{"budgets_at_the_ends_of_the_range",
                   true,
                   "secret",
                   {{"BALLDONTLIE_RPM_NFL", "-9223372036854775808"}, {"BALLDONTLIE_RPM_NBA", "9223372036854775807"}},
                   std::nullopt,
                   publicFeed(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()),
                   {"scores: BALLDONTLIE for NFL (-9223372036854775808/min) and NBA (9223372036854775807/min), ESPN for the rest"}},
        ChoiceCase{"flag_without_key_falls_to_the_server",
                   true,
                   nullptr,
                   {{"QUENZO_SERVER", "http://127.0.0.1:8080/"}},
                   std::nullopt,
                   server(u"http://127.0.0.1:8080/"_s),
                   {"--balldontlie: no API key in the keychain or BALLDONTLIE_API_KEY; using ESPN",
                    "scores: Quenzo server http://127.0.0.1:8080/ for NFL and NBA, ESPN for the rest"}},
        ChoiceCase{"flag_with_empty_key_and_nothing_else_uses_espn",
                   true,
                   "",
                   {},
                   std::nullopt,
                   std::nullopt,
                   {"--balldontlie: no API key in the keychain or BALLDONTLIE_API_KEY; using ESPN"}},
        ChoiceCase{"server_from_the_info_dictionary", false, nullptr, {}, QJsonValue(u"https://scores.example/"_s),
                   server(u"https://scores.example/"_s), {"scores: Quenzo server https://scores.example/ for NFL and NBA, ESPN for the rest"}},
        ChoiceCase{"empty_variable_turns_the_info_server_off", false, nullptr, {{"QUENZO_SERVER", ""}},
                   QJsonValue(u"https://scores.example/"_s), std::nullopt, {}},
        ChoiceCase{"empty_info_server_is_none", false, nullptr, {}, QJsonValue(u""_s), std::nullopt, {}},
        ChoiceCase{"info_server_holding_a_number", false, nullptr, {}, QJsonValue(42), std::nullopt,
                   {"scores: QuenzoServer \"42\" is not an http(s) address; using ESPN"}},
        ChoiceCase{"server_that_is_no_web_address", false, nullptr, {{"QUENZO_SERVER", "scores server"}}, std::nullopt, std::nullopt,
                   {"scores: QUENZO_SERVER \"scores server\" is not an http(s) address; using ESPN"}},
        ChoiceCase{"server_without_a_host", false, nullptr, {{"QUENZO_SERVER", "file:///tmp/scores"}}, std::nullopt, std::nullopt,
                   {"scores: QUENZO_SERVER \"file:///tmp/scores\" is not an http(s) address; using ESPN"}},
        ChoiceCase{"server_of_another_scheme", false, nullptr, {{"QUENZO_SERVER", "ftp://scores.example/"}}, std::nullopt,
                   std::nullopt, {"scores: QUENZO_SERVER \"ftp://scores.example/\" is not an http(s) address; using ESPN"}},
        ChoiceCase{"info_server_that_is_no_web_address", false, nullptr, {}, QJsonValue(u"scores.example"_s), std::nullopt,
                   {"scores: QuenzoServer \"scores.example\" is not an http(s) address; using ESPN"}},
        ChoiceCase{"flag_without_key_and_an_unusable_server",
                   true,
                   nullptr,
                   {{"QUENZO_SERVER", "http://"}},
                   std::nullopt,
                   std::nullopt,
                   {"--balldontlie: no API key in the keychain or BALLDONTLIE_API_KEY; using ESPN",
                    "scores: QUENZO_SERVER \"http://\" is not an http(s) address; using ESPN"}}),
    [](const auto &info) { return std::string(info.param.name); });

// choose(false) must not call the reader, and choose(true) must call it exactly once.
TEST(FeedChoice, TheKeyIsOnlyAskedForWithTheFlag)
{
    int asked = 0;
    // The counter is captured by reference so both calls add to it.
    const FeedChoice::Inputs inputs{QProcessEnvironment(), Bundle(), publicApi, [&asked] {
                                        ++asked;
                                        return std::optional<QString>(u"secret"_s);
                                    }};
    LogCapture capture;
    (void)FeedChoice::choose(false, inputs);
    EXPECT_EQ(asked, 0);
    (void)FeedChoice::choose(true, inputs);
    EXPECT_EQ(asked, 1);
}
