#include "platform/responsememo.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

/** One response: the body of a request, or its failure when absent. */
struct Response
{
    const char *request;
    std::optional<QByteArray> body;
};

struct MemoCase
{
    const char *name;
    std::vector<Response> responses;
    int decodes;
};
QUENZO_PRINT_CASE_BY_NAME(MemoCase)

class ResponseMemoTest : public testing::TestWithParam<MemoCase>
{
};

/** The body's length, or a decoding failure for "bad". */
Result<qsizetype> lengthOf(const QByteArray &body)
{
    if (body == "bad")
        return DecodingError{QString(), u"unreadable"_s};
    return body.size();
}

} // namespace

TEST_P(ResponseMemoTest, DecodesOnlyWhatIsNew)
{
    ResponseMemo<qsizetype> memo;
    int decodes = 0;
    const auto decode = [&decodes](const QByteArray &body) {
        ++decodes;
        return lengthOf(body);
    };
    for (const Response &response : GetParam().responses) {
        const Result<QByteArray> body = response.body ? Result<QByteArray>(*response.body)
                                                      : Result<QByteArray>(UrlError::make(UrlError::Code::TimedOut));
        const Result<ResponseMemo<qsizetype>::Shared> value = memo.decoded(QString::fromLatin1(response.request), body, decode);
        // Reused or not, the outcome is the response's own.
        const Result<qsizetype> expected = response.body ? lengthOf(*response.body) : Result<qsizetype>(body.error());
        ASSERT_EQ(value.ok(), expected.ok());
        if (value.ok())
            EXPECT_EQ(**value, *expected);
        else
            EXPECT_EQ(value.error(), expected.error());
    }
    EXPECT_EQ(decodes, GetParam().decodes);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResponseMemoTest,
    testing::Values(
        MemoCase{"SameBodyAgain", {{"a", "one"}, {"a", "one"}, {"a", "one"}}, 1},
        MemoCase{"OtherBytesOfTheSameSize", {{"a", "one"}, {"a", "two"}}, 2},
        MemoCase{"OtherSize", {{"a", "one"}, {"a", "three"}}, 2},
        MemoCase{"BackToAnEarlierBody", {{"a", "one"}, {"a", "two"}, {"a", "one"}}, 3},
        MemoCase{"FailedRequestInBetween", {{"a", "one"}, {"a", std::nullopt}, {"a", "one"}}, 2},
        MemoCase{"UndecodableBodyInBetween", {{"a", "one"}, {"a", "bad"}, {"a", "one"}}, 3},
        MemoCase{"UndecodableBodyAgain", {{"a", "bad"}, {"a", "bad"}}, 2},
        MemoCase{"SameBodyForAnotherRequest", {{"a", "one"}, {"b", "one"}}, 2},
        MemoCase{"EachRequestKeepsItsOwn", {{"a", "one"}, {"b", "two"}, {"a", "one"}, {"b", "two"}}, 2},
        MemoCase{"FailureOfAnotherRequestKeepsThisOne", {{"a", "one"}, {"b", std::nullopt}, {"a", "one"}}, 1}),
    [](const testing::TestParamInfo<MemoCase> &info) { return std::string(info.param.name); });

TEST(ResponseMemo, HandsOutTheSameDecodeForTheSameBytesAndAFreshOneForOthers)
{
    ResponseMemo<std::vector<QString>> memo;
    const auto decode = [](const QByteArray &body) { return Result<std::vector<QString>>(std::vector<QString>{QString::fromUtf8(body)}); };
    const QByteArray body = "one";
    const auto first = memo.decoded(u"a"_s, body, decode);
    // The same bytes in a buffer of their own, as the next response brings them.
    const auto again = memo.decoded(u"a"_s, QByteArray(body.constData(), body.size()), decode);
    ASSERT_TRUE(first.ok() && again.ok());
    EXPECT_EQ(first->get(), again->get());

    const auto changed = memo.decoded(u"a"_s, QByteArray("two"), decode);
    ASSERT_TRUE(changed.ok());
    EXPECT_NE(changed->get(), first->get());
    // What was handed out before stays whole and unchanged after the memo moved on.
    EXPECT_EQ(**first, std::vector<QString>{u"one"_s});
    EXPECT_EQ(**changed, std::vector<QString>{u"two"_s});
}
