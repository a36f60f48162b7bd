#include "platform/log.h"

#include "support/printers.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(Log, FormatsTheSystemLogPlaceholders)
{
    EXPECT_EQ(Log::format("%{public}s scoreboard failed: %{public}s", {u"nhl"_s, "timed out"}),
              u"nhl scoreboard failed: timed out"_s);
    EXPECT_EQ(Log::format("balldontlie %{public}s: HTTP %ld", {u"v1/games?x=1"_s, 429}), u"balldontlie v1/games?x=1: HTTP 429"_s);
    EXPECT_EQ(Log::format("launch at login %s failed: %{public}s", {"register", u"denied"_s}),
              u"launch at login register failed: denied"_s);
    EXPECT_EQ(Log::format("%lld%% and %d", {qint64(-9000000000LL), 7}), u"-9000000000% and 7"_s);
}

TEST(Log, KeepsUnknownPlaceholdersAndReportsMissingArguments)
{
    EXPECT_EQ(Log::format("100%", {}), u"100%"_s);
    EXPECT_EQ(Log::format("%f then %{public}s", {u"x"_s}), u"%f then x"_s);
    EXPECT_EQ(Log::format("%{public}s and %{public}s", {u"one"_s}), u"one and <missing>"_s);
}

TEST(Log, CaptureTakesLinesWithTheirLevelsAndNests)
{
    LogCapture outer;
    Log::notice("network %{public}s", "offline");
    {
        LogCapture inner;
        Log::error("kalshi %{public}s: %{public}s", "KXNFLGAME-X", "bad server response");
        ASSERT_EQ(inner.lines().size(), 1u);
        EXPECT_EQ(inner.lines()[0].level, Log::Level::Error);
    }
    Log::notice("network %{public}s", "online");
    EXPECT_EQ(outer.messages(), (std::vector<QString>{u"network offline"_s, u"network online"_s}));
    EXPECT_EQ(outer.lines()[0].level, Log::Level::Default);
}

namespace {

struct EscapeCase
{
    const char *name;
    QString argument;
    QString line;
};
QUENZO_PRINT_CASE_BY_NAME(EscapeCase)

class LogArgument : public testing::TestWithParam<EscapeCase>
{
};

} // namespace

// A feed's text cannot write a line of its own into the journal.
TEST_P(LogArgument, HasItsControlCharactersEscaped)
{
    LogCapture capture;
    Log::error("%{public}s scoreboard failed: %{public}s", u"nfl"_s, GetParam().argument);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0], u"nfl scoreboard failed: "_s + GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogArgument,
    testing::Values(
        EscapeCase{"ForgedLine", u"bad\r\nquenzo [default] alert 401: KC TD"_s,
                   u"bad\\r\\nquenzo [default] alert 401: KC TD"_s},
        EscapeCase{"Tab", u"a\tb"_s, u"a\\tb"_s},
        EscapeCase{"Nul", QString::fromUtf16(u"a\0b", 3), u"a\\x00b"_s},
        EscapeCase{"TerminalEscape", u"\x1b[2J"_s, u"\\x1b[2J"_s},
        EscapeCase{"Delete", u"a\x7f"_s, u"a\\x7f"_s},
        EscapeCase{"NextLine", u"a\u0085b"_s, u"a\\x85b"_s},
        // A right-to-left override would show the rest of the line backwards in a terminal.
        EscapeCase{"RightToLeftOverride", u"KC\u202E 21-14"_s, u"KC\\u202E 21-14"_s},
        EscapeCase{"EmbeddingsAndPop", u"\u202A\u202B\u202C\u202D"_s, u"\\u202A\\u202B\\u202C\\u202D"_s},
        EscapeCase{"Isolates", u"\u2066a\u2067b\u2068c\u2069"_s, u"\\u2066a\\u2067b\\u2068c\\u2069"_s},
        EscapeCase{"Marks", u"\u200E\u200F\u061C"_s, u"\\u200E\\u200F\\u061C"_s},
        EscapeCase{"RightToLeftTextAndJoinersStay", u"\u0627\u0644\u0646\u0635\u0631 \U0001F3C8\u200D"_s,
                   u"\u0627\u0644\u0646\u0635\u0631 \U0001F3C8\u200D"_s},
        EscapeCase{"TextStaysAsItIs", u"Montr\u00e9al \\n 100%"_s, u"Montr\u00e9al \\n 100%"_s}),
    [](const testing::TestParamInfo<EscapeCase> &info) { return std::string(info.param.name); });
