/*
 * Tests three static functions of UpdateCheck through parameterised gtest tables: version
 * comparison, feed address checks and feed parsing. Each case struct holds a row name, its inputs
 * and the expected outcome, and each INSTANTIATE_TEST_SUITE_P table feeds its rows to one TEST_P
 * body that calls the function and checks the result. compareVersions results pass through sign,
 * so that an optional ordering becomes a single int a row can state, with 2 meaning the two
 * versions have no order.
 */
#include "services/updatecheck.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/** -1, 0 or 1 for an ordering; 2 when there is none. */
int sign(std::optional<std::strong_ordering> order)
{
    if (!order)
        return 2;
    // Maps a present ordering onto -1, 0 or 1; for example 1.10.0 against 1.9.9 is greater, so the
    // result is 1.
    return *order < 0 ? -1 : (*order > 0 ? 1 : 0);
}

struct CompareCase
{
    const char *name;
    const char16_t *a;
    const char16_t *b;
    // The value sign should return for compareVersions(a, b): -1, 0, 1, or 2 when either side does
    // not parse.
    int expected;
};
QUENZO_PRINT_CASE_BY_NAME(CompareCase)

class CompareVersions : public testing::TestWithParam<CompareCase>
{
};

struct UrlCase
{
    const char *name;
    const char16_t *url;
    bool allowed;
};
QUENZO_PRINT_CASE_BY_NAME(UrlCase)

class FeedAddress : public testing::TestWithParam<UrlCase>
{
};

struct FeedCase
{
    const char *name;
    const char *body;
    /** Where decoding fails; null when it succeeds. */
    const char *failingKey;
};
QUENZO_PRINT_CASE_BY_NAME(FeedCase)

class ParseFeed : public testing::TestWithParam<FeedCase>
{
};

} // namespace

TEST_P(CompareVersions, ComparesComponentsAsNumbers)
{
    const CompareCase &c = GetParam();
    EXPECT_EQ(sign(UpdateCheck::compareVersions(QStringView(c.a), QStringView(c.b))), c.expected);
    // The order is the same read the other way round.
    const int reversed = c.expected == 2 ? 2 : -c.expected;
    EXPECT_EQ(sign(UpdateCheck::compareVersions(QStringView(c.b), QStringView(c.a))), reversed);
}

// Components compare as numbers per dot, so 10 beats 9 and 02 equals 2, and missing trailing
// components count as zero. Any sign, prefix, suffix, space, empty part or component past
// 18446744073709551615 gives no order.
INSTANTIATE_TEST_SUITE_P(Table, CompareVersions,
    testing::Values(
        CompareCase{"Equal", u"1.2.3", u"1.2.3", 0},
        CompareCase{"NewerPatch", u"1.2.4", u"1.2.3", 1},
        CompareCase{"TenIsMoreThanNine", u"1.10.0", u"1.9.9", 1},
        CompareCase{"MajorWins", u"2.0", u"1.99.99", 1},
        CompareCase{"MissingComponentsAreZero", u"1.2", u"1.2.0.0", 0},
        CompareCase{"ExtraNonZeroComponent", u"1.2.0.1", u"1.2", 1},
        CompareCase{"LeadingZeros", u"1.02", u"1.2", 0},
        CompareCase{"SingleComponent", u"3", u"2.9", 1},
        CompareCase{"Huge", u"18446744073709551615", u"18446744073709551614", 1},
        CompareCase{"TooLarge", u"18446744073709551616", u"1", 2},
        CompareCase{"Empty", u"", u"1.0", 2},
        CompareCase{"TrailingDot", u"1.2.", u"1.2", 2},
        CompareCase{"Suffix", u"1.2-beta", u"1.2", 2},
        CompareCase{"LeadingV", u"v1.2", u"1.2", 2},
        CompareCase{"Sign", u"+1.2", u"1.2", 2},
        CompareCase{"InnerSpace", u"1. 2", u"1.2", 2}));

TEST_P(FeedAddress, OnlySecureOrLoopback)
{
    const UrlCase &c = GetParam();
    // StrictMode parsing, so the Empty row yields an invalid URL, which must be refused.
    EXPECT_EQ(UpdateCheck::isAllowedFeedUrl(QUrl(QString::fromUtf16(c.url), QUrl::StrictMode)), c.allowed);
}

INSTANTIATE_TEST_SUITE_P(Table, FeedAddress,
    testing::Values(
        UrlCase{"Https", u"https://quenzo.app/updates.json", true},
        UrlCase{"HttpsUpperCaseScheme", u"HTTPS://quenzo.app/updates.json", true},
        UrlCase{"HttpRemote", u"http://quenzo.app/updates.json", false},
        UrlCase{"HttpLoopbackV4", u"http://127.0.0.1:8080/updates.json", true},
        UrlCase{"HttpLoopbackV6", u"http://[::1]:8080/updates.json", true},
        UrlCase{"HttpLocalhost", u"http://localhost/updates.json", true},
        UrlCase{"HttpLookalikeHost", u"http://127.0.0.1.example.com/updates.json", false},
        UrlCase{"File", u"file:///tmp/updates.json", false},
        UrlCase{"Ftp", u"ftp://quenzo.app/updates.json", false},
        UrlCase{"Empty", u"", false},
        UrlCase{"Relative", u"/updates.json", false},
        UrlCase{"NoHost", u"https:///updates.json", false}));

// The notes key is unknown and must not cause a failure, and the Release holds only the version
// and the page URL.
TEST(UpdateCheck, ReadsVersionAndPage)
{
    const Result<UpdateCheck::Release> release =
        UpdateCheck::parseFeed(R"({"version": "1.4.2", "url": "https://quenzo.app/download", "notes": "ignored"})");
    ASSERT_TRUE(release.ok()) << release.error().description().toStdString();
    EXPECT_EQ(*release, (UpdateCheck::Release{u"1.4.2"_s, QUrl(u"https://quenzo.app/download"_s)}));
}

TEST_P(ParseFeed, FailsNamingTheKey)
{
    const FeedCase &c = GetParam();
    const Result<UpdateCheck::Release> release = UpdateCheck::parseFeed(c.body);
    ASSERT_FALSE(release.ok());
    ASSERT_TRUE(release.error().isDecodingError());
    // Rows that fail before any key is read, such as broken JSON or a top-level array, expect an
    // empty key path.
    EXPECT_EQ(release.error().decodingError()->keyPath, QString::fromUtf8(c.failingKey));
}

// The version must be a string of numeric form, and the page URL must be absolute with a scheme
// the parser accepts, so javascript, file and relative pages fail at url.
INSTANTIATE_TEST_SUITE_P(Broken, ParseFeed,
    testing::Values(
        FeedCase{"NotJson", "{\"version\": ", ""},
        FeedCase{"NotAnObject", R"(["1.0", "https://quenzo.app"])", ""},
        FeedCase{"MissingVersion", R"({"url": "https://quenzo.app"})", "version"},
        FeedCase{"VersionNotText", R"({"version": 2, "url": "https://quenzo.app"})", "version"},
        FeedCase{"VersionNotNumeric", R"({"version": "two", "url": "https://quenzo.app"})", "version"},
        FeedCase{"MissingUrl", R"({"version": "2.0"})", "url"},
        FeedCase{"ScriptPage", R"j({"version": "2.0", "url": "javascript:alert(1)"})j", "url"},
        FeedCase{"FilePage", R"({"version": "2.0", "url": "file:///etc/passwd"})", "url"},
        FeedCase{"RelativePage", R"({"version": "2.0", "url": "/download"})", "url"}));
