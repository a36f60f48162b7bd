#include "platform/json.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Record
{
    QString name;
    qint64 count = 0;
    std::optional<QString> note;
    std::vector<qint64> items;
};

Record decodeRecord(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    const Json::Object inner = object.object("inner"_L1);
    return Record{
        object.string("name"_L1),
        inner.integer("count"_L1),
        object.optString("note"_L1),
        object.array("items"_L1, [](const Json::Value &item) { return item.toInteger(); }),
    };
}

Result<Record> decode(const char *json)
{
    return Json::decode(QByteArray(json), decodeRecord);
}

} // namespace

TEST(Json, DecodesRequiredOptionalAndNestedValues)
{
    const Result<Record> result = decode(R"({"name":"x","inner":{"count":9007199254740993},"items":[1,2],"extra":true})");
    ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
    EXPECT_EQ(result->name, u"x"_s);
    EXPECT_EQ(result->count, 9007199254740993LL); // beyond a double's exact range
    EXPECT_EQ(result->note, std::nullopt);
    EXPECT_EQ(result->items, (std::vector<qint64>{1, 2}));
}

TEST(Json, NullOptionalIsAbsent)
{
    const Result<Record> result = decode(R"({"name":"x","inner":{"count":1},"items":[],"note":null})");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->note, std::nullopt);
}

struct FailureCase
{
    const char *name;
    const char *json;
    const char *keyPath;
};
QUENZO_PRINT_CASE_BY_NAME(FailureCase)

class JsonFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(JsonFailure, FailsWholeDecodeNamingTheKeyPath)
{
    const Result<Record> result = decode(GetParam().json);
    ASSERT_FALSE(result.ok());
    ASSERT_TRUE(result.error().isDecodingError());
    EXPECT_EQ(result.error().decodingError()->keyPath, QString::fromUtf8(GetParam().keyPath));
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonFailure,
    testing::Values(
        FailureCase{"MissingRequiredKey", R"({"inner":{"count":1},"items":[]})", "name"},
        FailureCase{"NullRequiredKey", R"({"name":null,"inner":{"count":1},"items":[]})", "name"},
        FailureCase{"WrongTypeRequired", R"({"name":5,"inner":{"count":1},"items":[]})", "name"},
        FailureCase{"WrongTypeOptional", R"({"name":"x","note":3,"inner":{"count":1},"items":[]})", "note"},
        FailureCase{"FractionForInteger", R"({"name":"x","inner":{"count":1.5},"items":[]})", "inner.count"},
        FailureCase{"IntegerBeyond64Bits", R"({"name":"x","inner":{"count":1e20},"items":[]})", "inner.count"},
        FailureCase{"WrongElementInArray", R"({"name":"x","inner":{"count":1},"items":[1,"2"]})", "items[1]"},
        FailureCase{"NotAnObject", R"([1,2])", ""},
        FailureCase{"SyntaxError", R"({"name":)", ""}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST(Json, DescriptionNamesThePath)
{
    const Result<Record> result = decode(R"({"name":"x","inner":{},"items":[]})");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().description(), u"the data couldn't be read at inner.count: required key is missing"_s);
}
