/*
 * Tests Json::decode, which parses a byte body, runs a decoder callback over the root value, and
 * returns a Result holding either the decoded value or a decoding error that names the key path of
 * the failure. Decoders read through Json::Object accessors such as string, integer, optString,
 * object, array, required and fail. A failing accessor fails the whole decode, even when the
 * callback still returns normally. The cases cover exact 64-bit integers, lenient input,
 * truncation, parser buffers reused from one body to the next and the capacity they keep, and
 * nested decodes through decodeValue and decodeText.
 */
#include "platform/json.h"

#include "support/decoding.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Mirrors the body that decodeRecord reads: a name at the top, a count nested under "inner", an
// optional note, and integer items.
struct Record
{
    QString name;
    qint64 count = 0;
    std::optional<QString> note;
    std::vector<qint64> items;
};

// Each accessor records its own failure under its key path; decode then returns that error instead
// of the Record built here.
Record decodeRecord(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    // The count is read through this nested object, which is why its failures are reported at
    // "inner.count".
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
    // The extra key is ignored. 9007199254740993 is 2^53 + 1, which a double would round to 2^53,
    // so the equality below shows integers are read exactly.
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
    // A null under an optional key counts as absent, whereas a null under a required key fails, as
    // in the NullRequiredKey row.
    EXPECT_EQ(result->note, std::nullopt);
}

// A body that must fail, and the key path its error must name. The path is empty for failures that
// come before any key, such as a syntax error or a root that is not an object.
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
    // The error must be a decoding error before its key path can be read.
    ASSERT_TRUE(result.error().isDecodingError());
    EXPECT_EQ(result.error().decodingError()->keyPath, QString::fromUtf8(GetParam().keyPath));
}

// Paths join object keys with '.' and put array indices in brackets, for example inner.count or
// items[1]. 1.5 and 1e20 fail as integers because one is not whole and the other is beyond 64
// bits.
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
    // "inner" is present but empty, so the missing key is "count".
    const Result<Record> result = decode(R"({"name":"x","inner":{},"items":[]})");
    ASSERT_FALSE(result.ok());
    // The description has a fixed lead, then the key path, then the reason.
    EXPECT_EQ(result.error().description(), u"the data couldn't be read at inner.count: required key is missing"_s);
}

namespace {

// Drops the error: any failed decode becomes nullopt.
std::optional<QString> textOfA(const QByteArray &json)
{
    const Result<QString> text = Json::decode(json, [](const Json::Value &root) { return root.toObject().string("a"_L1); });
    return text ? std::optional(*text) : std::nullopt;
}

Result<qint64> integerOfN(const QByteArray &json)
{
    // Keeps the whole Result so that tests can check the key path of a failure.
    return Json::decode(json, [](const Json::Value &root) { return root.toObject().integer("n"_L1); });
}

} // namespace

// What lenient JSON writers send is read with the meaning it has, not refused whole.

struct LenientCase
{
    const char *name;
    QByteArray json;
    QString text;
};
QUENZO_PRINT_CASE_BY_NAME(LenientCase)

class JsonLenientWriters : public testing::TestWithParam<LenientCase>
{
};

TEST_P(JsonLenientWriters, ReadsTheText)
{
    // A failed decode gives nullopt, which never equals the expected text.
    EXPECT_EQ(textOfA(GetParam().json), GetParam().text);
}

// A byte order mark before the body is skipped, but one inside a string is kept as U+FEFF. Lone
// surrogate escapes become U+FFFD, while a valid pair joins into one character. An escaped
// backslash stops the following "u" from being read as an escape. Raw tabs and line breaks inside
// strings are kept. Integers beyond 64 bits are accepted in keys that no decoder reads.
INSTANTIATE_TEST_SUITE_P(Cases, JsonLenientWriters,
    testing::Values(
        LenientCase{"ByteOrderMark", "\xEF\xBB\xBF{\"a\":\"x\"}", u"x"_s},
        LenientCase{"ByteOrderMarkOpeningAText", "{\"a\":\"\xEF\xBB\xBFx\"}", u"\uFEFFx"_s},
        LenientCase{"EscapedByteOrderMarkOpeningAText", R"({"a":"\ufeff\ufeffx"})", u"\uFEFF\uFEFFx"_s},
        LenientCase{"ByteOrderMarkOfTheBodyAndOfAText", "\xEF\xBB\xBF{\"a\":\"\xEF\xBB\xBFx\"}", u"\uFEFFx"_s},
        LenientCase{"LoneHighSurrogate", R"({"a":"x\ud800y"})", u"x\uFFFDy"_s},
        LenientCase{"LoneLowSurrogate", R"({"a":"\udc00"})", u"\uFFFD"_s},
        LenientCase{"HighSurrogateEndingTheText", R"({"a":"\ud83c"})", u"\uFFFD"_s},
        LenientCase{"SurrogatePairBesideALoneOne", R"({"a":"\ud83c\udfc8\ud83c"})", u"\U0001F3C8\uFFFD"_s},
        LenientCase{"EscapedBackslashBeforeU", R"({"a":"\\ud800\udc00"})", u"\\ud800\uFFFD"_s},
        LenientCase{"EscapedQuoteInsideText", R"({"a":"say \"\udc00\""})", u"say \"\uFFFD\""_s},
        LenientCase{"RawTabInText", "{\"a\":\"x\ty\"}", u"x\ty"_s},
        LenientCase{"RawLineBreakInText", "{\"a\":\"x\ny\"}", u"x\ny"_s},
        LenientCase{"IntegerBeyond64BitsInAnUnreadKey", R"({"big":100000000000000000000000,"a":"x"})", u"x"_s},
        LenientCase{"NegativeIntegerBeyond64BitsInAnUnreadKey", R"({"big":[-9223372036854775809],"a":"x"})", u"x"_s},
        LenientCase{"LongFractionBesideAHugeInteger", R"({"f":1.00000000000000000000001,"big":18446744073709551616,"a":"x"})", u"x"_s}),
    [](const testing::TestParamInfo<LenientCase> &info) { return std::string(info.param.name); });

// An integer literal and the exact qint64 it must read as; nullopt means decoding must fail at
// "n".
struct IntegerCase
{
    const char *name;
    const char *literal;
    std::optional<qint64> integer;
};
QUENZO_PRINT_CASE_BY_NAME(IntegerCase)

class JsonInteger : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(JsonInteger, IsExactOrFailsAtItsKey)
{
    // The literal is spliced in as the value of key "n".
    const Result<qint64> result = integerOfN(QByteArray(R"({"n":)") + GetParam().literal + "}");
    if (GetParam().integer) {
        ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
        EXPECT_EQ(*result, *GetParam().integer);
    } else {
        EXPECT_TRUE(failsDecodingAt(result, u"n"_s));
    }
}

// Whole values written as "1.0", "1e2" or "-0" are accepted, while anything one beyond the qint64
// range fails. -9223372036854776000 rounds to the same double as the smallest qint64, so the test
// demands an exact range check. "-9223372036854775808.0" must fail, and so must a string holding
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, JsonInteger,
    testing::Values(
        IntegerCase{"Largest", "9223372036854775807", std::numeric_limits<qint64>::max()},
        IntegerCase{"Smallest", "-9223372036854775808", std::numeric_limits<qint64>::min()},
        IntegerCase{"NegativeZero", "-0", 0},
        IntegerCase{"WholeFraction", "1.0", 1},
        IntegerCase{"Exponent", "1e2", 100},
        IntegerCase{"OneAboveTheLargest", "9223372036854775808", std::nullopt},
        IntegerCase{"OneBelowTheSmallest", "-9223372036854775809", std::nullopt},
        IntegerCase{"BelowTheSmallestWithinADoubleStep", "-9223372036854776000", std::nullopt},
        IntegerCase{"SmallestWithAFraction", "-9223372036854775808.0", std::nullopt},
        IntegerCase{"LargestUnsigned", "18446744073709551615", std::nullopt},
        IntegerCase{"BeyondUnsigned", "18446744073709551616", std::nullopt},
        IntegerCase{"Fraction", "2.5", std::nullopt},
        IntegerCase{"Text", "\"2\"", std::nullopt}),
    [](const testing::TestParamInfo<IntegerCase> &info) { return std::string(info.param.name); });

TEST(Json, IntegerBeyond64BitsReadsAsANumber)
{
    // number() reads the value as a double, so a literal beyond 64 bits that integer() refuses is
    // accepted here.
    const Result<double> number = Json::decode(QByteArray(R"({"n":100000000000000000000000})"),
                                               [](const Json::Value &root) { return root.toObject().number("n"_L1); });
    ASSERT_TRUE(number.ok()) << number.error().description().toStdString();
    // Exact equality holds because the literal and the 1e23 constant round to the same nearest
    // double.
    EXPECT_EQ(*number, 1e23);
}

TEST(Json, EveryTruncationFailsAsAWhole)
{
    // Holds escapes, a surrogate pair, a lone surrogate, several kinds of number, true, null,
    // nested objects and arrays, and raw non-ASCII and tab bytes, so that cuts land inside each
    // kind of token.
    const QByteArray whole = R"({"a":"t\u00e9xt \ud83c\udfc8 \"q\"","n":[-1,2.5e3,9007199254740993,true,null],)"
                             R"("o":{"k":[{"x":"\ud800"}],"e":{}},"s":"é\t"})";
    // Confirms the whole body decodes, so any failure below comes from the cut alone.
    ASSERT_TRUE(textOfA(whole).has_value());
    // Tries every proper prefix, from the empty one up to one byte short of the whole body.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        // The decoder reads nothing, and the empty key path puts each failure at the document
        // level.
        EXPECT_TRUE(failsDecodingAt(Json::decode(whole.first(length), [](const Json::Value &root) { return root.isNull(); }), QString()));
    }
}

struct PathCase
{
    const char *name;
    const char *json;
    // Captureless lambdas in the table convert to this function pointer.
    bool (*decode)(const Json::Value &root);
    const char *keyPath;
};
QUENZO_PRINT_CASE_BY_NAME(PathCase)

class JsonPath : public testing::TestWithParam<PathCase>
{
};

TEST_P(JsonPath, NamesTheFailingValue)
{
    EXPECT_TRUE(failsDecodingAt(Json::decode(QByteArray(GetParam().json), GetParam().decode), QString::fromUtf8(GetParam().keyPath)));
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonPath,
    testing::Values(
        PathCase{"KeyInAnArrayElement", R"({"list":[{"x":1},{"x":"2"}]})",
                 [](const Json::Value &root) {
                     // array maps each element through the lambda; the failure inside element 1 is
                     // nested into the path list[1].x.
                     return !root.toObject().array("list"_L1, [](const Json::Value &item) { return item.toObject().integer("x"_L1); }).empty();
                 },
                 "list[1].x"},
        PathCase{"ArrayInARootArray", R"([[1],[2,"3"]])",
                 [](const Json::Value &root) {
                     // A root array has no key, so the path starts with an index: [1][1].
                     return !root.toArray([](const Json::Value &row) { return row.toArray([](const Json::Value &cell) { return cell.toInteger(); }); }).empty();
                 },
                 "[1][1]"},
        PathCase{"NullDeepInObjects", R"({"a":{"b":{"c":null}}})",
                 [](const Json::Value &root) { return root.toObject().object("a"_L1).object("b"_L1).boolean("c"_L1); }, "a.b.c"},
        PathCase{"MissingKeyOfAnOptionalObject", R"({"a":{"b":{}}})",
                 [](const Json::Value &root) { return root.toObject().optObject("a"_L1)->optObject("b"_L1)->boolean("c"_L1); },
                 "a.b.c"},
        PathCase{"FailureMarkedByTheDecoder", R"({"a":[0,{"b":7}]})",
                 [](const Json::Value &root) {
                     // The elements come back as plain Values and are read only after array
                     // returns; they still carry their own paths.
                     const auto items = root.toObject().array("a"_L1, [](const Json::Value &item) { return item; });
                     // fail marks a custom failure at key "b" of that element with the given
                     // reason, so the decode fails even though the callback returns true.
                     items.at(1).toObject().fail("b"_L1, u"out of range"_s);
                     return true;
                 },
                 "a[1].b"}),
    [](const testing::TestParamInfo<PathCase> &info) { return std::string(info.param.name); });

TEST(Json, FirstOfEqualKeysCounts)
{
    // Of two equal keys, the first one is read.
    EXPECT_EQ(textOfA(R"({"a":"first","a":"second"})"), u"first"_s);
}

TEST(Json, DecodeValueKeepsItsFailureToItself)
{
    const Result<std::optional<qint64>> outer = Json::decode(QByteArray(R"({"inner":{"x":"no"},"y":1})"), [](const Json::Value &root) {
        const Json::Object object = root.toObject();
        // decodeValue runs a nested decoder on a sub-value; its failure stays in its own Result
        // and does not fail the outer decode.
        const Result<qint64> inner = Json::decodeValue(object.required("inner"_L1),
                                                       [](const Json::Value &value) { return value.toObject().integer("x"_L1); });
        // The path is relative to the value passed in, so it is "x" rather than "inner.x".
        EXPECT_TRUE(failsDecodingAt(inner, u"x"_s));
        // Falling back to "y" shows the outer object is still readable after the inner failure.
        return inner ? std::optional(*inner) : std::optional<qint64>(object.integer("y"_L1));
    });
    ASSERT_TRUE(outer.ok());
    EXPECT_EQ(*outer, 1);
}

namespace {

/** {"name":…,"items":[0,1,…]}, some hundred kilobytes for a large count. */
QByteArray itemsBody(const char *name, int count)
{
    QByteArray body = R"({"name":")" + QByteArray(name) + R"(","items":[)";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            body += ',';
        body += QByteArray::number(i);
    }
    return body + "]}";
}

struct Items
{
    QString name;
    std::vector<qint64> items;
};

Result<Items> decodeItems(const QByteArray &body)
{
    return Json::decode(body, [](const Json::Value &root) {
        const Json::Object object = root.toObject();
        return Items{object.string("name"_L1), object.array("items"_L1, [](const Json::Value &item) { return item.toInteger(); })};
    });
}

} // namespace

TEST(Json, TheParserOfAThreadReadsALargeBodyAndThenSmallOnesRight)
{
    // 50000 items make a body of a few hundred kilobytes.
    const QByteArray large = itemsBody("large", 50000);
    // The order small, large, small, large checks that a small body after a large one picks up no
    // leftovers, and that the large body can be read twice.
    for (const QByteArray &body : {itemsBody("small", 3), large, itemsBody("small", 3), itemsBody("large", 50000)}) {
        const Result<Items> items = decodeItems(body);
        ASSERT_TRUE(items.ok()) << items.error().description().toStdString();
        // Bodies are compared by content, and only the large ones equal large.
        const qsizetype count = body == large ? 50000 : 3;
        EXPECT_EQ(items->name, body == large ? u"large"_s : u"small"_s);
        ASSERT_EQ(qsizetype(items->items.size()), count);
        // The last item being count − 1 shows the whole array was read.
        EXPECT_EQ(items->items.back(), count - 1);
    }

    // A cut body whose cut-off bytes still follow it in memory, and in the parser's buffers
    // from the body before, is no document.
    QByteArray cut = large;
    // The cut falls just before the last item. truncate shortens a copy of large, so the remaining
    // bytes still sit past its end.
    cut.truncate(large.indexOf(",49999"));
    EXPECT_TRUE(failsDecodingAt(decodeItems(cut), QString()));
    // Drops the closing "]}", which leaves the array unclosed.
    EXPECT_TRUE(failsDecodingAt(decodeItems(large.first(large.size() - 2)), QString()));
}

TEST(Json, RoomGrownForOneLargeBodyIsGivenBackAfterIt)
{
    // An everyday body leaves the room it took for the next one.
    const QByteArray usual = itemsBody("usual", 200000);
    ASSERT_TRUE(decodeItems(usual).ok());
    // After a 200000-item body, the room kept for the next document is at least that body's size.
    EXPECT_GE(Json::Document::readyCapacity(), size_t(usual.size()));

    const QByteArray large = itemsBody("large", 750000);
    // Guards that this body is over 5 MB, well beyond the 4 MiB bound checked below.
    ASSERT_GT(large.size(), 5'000'000);
    const Result<Items> items = decodeItems(large);
    ASSERT_TRUE(items.ok()) << items.error().description().toStdString();
    EXPECT_EQ(items->items.size(), 750000u);
    // After the oversized body, the kept room shrinks to at most 4 MiB.
    EXPECT_LE(Json::Document::readyCapacity(), size_t(4 * 1024 * 1024));

    // A large body that does not parse gives its room back all the same.
    ASSERT_FALSE(decodeItems(large.first(large.size() - 2)).ok());
    // The same bound holds after a large decode that fails.
    EXPECT_LE(Json::Document::readyCapacity(), size_t(4 * 1024 * 1024));
    // An everyday body still decodes after the room has shrunk.
    ASSERT_TRUE(decodeItems(usual).ok());
}

TEST(Json, TextDecodedDuringADecodeLeavesTheOuterDocumentWhole)
{
    // The inner text is the larger: decoded into the outer document's place, it would
    // overwrite what the outer decode reads after it.
    QByteArray inner = itemsBody("inner", 2000);
    // Escaping the quotes makes the inner JSON a single string value inside the outer body.
    inner.replace('"', "\\\"");
    const QByteArray outer = R"({"before":"outer","text":")" + inner + R"(","after":[1,2,3]})";
    const Result<std::pair<Items, std::vector<qint64>>> read = Json::decode(outer, [](const Json::Value &root) {
        const Json::Object object = root.toObject();
        // A view of the string's unescaped UTF-8 text, which decodeText then parses as a document
        // of its own.
        const QByteArrayView text = object.required("text"_L1).toUtf8();
        Result<Items> items = Json::decodeText(text, [](const Json::Value &innerRoot) {
            const Json::Object innerObject = innerRoot.toObject();
            return Items{innerObject.string("name"_L1),
                         innerObject.array("items"_L1, [](const Json::Value &item) { return item.toInteger(); })};
        });
        // Read after the inner decode, this shows the outer document's values are still intact.
        EXPECT_EQ(object.string("before"_L1), u"outer"_s);
        // valueOr({}) yields empty Items if the inner decode fails; the checks below require it to
        // succeed.
        return std::pair(items.valueOr({}), object.array("after"_L1, [](const Json::Value &item) { return item.toInteger(); }));
    });
    ASSERT_TRUE(read.ok()) << read.error().description().toStdString();
    EXPECT_EQ(read->first.name, u"inner"_s);
    EXPECT_EQ(read->first.items.size(), 2000u);
    EXPECT_EQ(read->second, (std::vector<qint64>{1, 2, 3}));
}

TEST(Json, TextInPlaceIsTheStringsUtf8)
{
    const Result<QByteArray> text = Json::decode(QByteArray(R"({"a":"t\u00e9xt \"q\""})"), [](const Json::Value &root) {
        return root.toObject().required("a"_L1).toUtf8().toByteArray();
    });
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, QByteArray("t\xC3\xA9xt \"q\""));
    const Result<QByteArray> number = Json::decode(QByteArray(R"({"a":1})"), [](const Json::Value &root) {
        return root.toObject().required("a"_L1).toUtf8().toByteArray();
    });
    // toUtf8 on a number fails at key "a".
    EXPECT_TRUE(failsDecodingAt(number, u"a"_s));
}
