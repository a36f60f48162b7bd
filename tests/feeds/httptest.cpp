#include "feeds/http.h"

#include "support/awaittask.h"
#include "support/fixtureserver.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

/** A tiny record in the shape a market response has. */
struct Market
{
    QString ticker;
    std::optional<double> lastPrice;
};

Market decodeMarket(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    return Market{object.string("ticker"_L1), object.optNumber("last_price"_L1)};
}

template<typename T>
UrlError::Code urlCode(const Result<T> &result)
{
    EXPECT_FALSE(result.ok());
    if (result.ok() || !result.error().isUrlError())
        return UrlError::Code::Other;
    return result.error().urlError()->code;
}

} // namespace

TEST(HttpGet, DecodesAStatus200BodyThroughTheSharedSession)
{
    FixtureServer server;
    server.route(u"/markets/KX"_s, 200, R"({"ticker":"KX","last_price":0.61,"other":[1,2]})");
    const Result<Market> market = awaitTask(HTTP::get(server.base() + u"markets/KX"_s, decodeMarket));
    ASSERT_TRUE(market.ok()) << market.error().description().toStdString();
    EXPECT_EQ(market->ticker, u"KX"_s);
    EXPECT_EQ(market->lastPrice, 0.61);

    ASSERT_EQ(server.requests().size(), 1u);
    const FixtureServer::Request &request = server.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_TRUE(request.headers.value("user-agent").startsWith("Quenzo/"));
    EXPECT_FALSE(request.headers.contains("authorization"));
    EXPECT_EQ(&HTTP::session(), &HTTP::session());
    EXPECT_EQ(HTTP::session().timeout(), 10s);
}

TEST(HttpGet, AnyStatusOtherThan200IsABadServerResponse)
{
    FixtureServer server;
    server.route(u"/no-content"_s, 204, R"({"ticker":"KX"})");
    server.route(u"/missing"_s, 404, R"({"ticker":"KX"})");
    server.route(u"/broken"_s, 500, "oops");
    for (const QString &path : {u"no-content"_s, u"missing"_s, u"broken"_s}) {
        const Result<Market> market = awaitTask(HTTP::get(server.base() + path, decodeMarket));
        EXPECT_EQ(urlCode(market), UrlError::Code::BadServerResponse) << path.toStdString();
    }
}

TEST(HttpGet, EmptyBodyWithStatus200IsADecodingFailure)
{
    FixtureServer server;
    server.route(u"/empty"_s, 200, "");
    const Result<Market> market = awaitTask(HTTP::get(server.base() + u"empty"_s, decodeMarket));
    ASSERT_FALSE(market.ok());
    EXPECT_TRUE(market.error().isDecodingError());
}

TEST(HttpGet, WrongRecordNamesTheKeyPath)
{
    FixtureServer server;
    server.route(u"/m"_s, 200, R"({"ticker":"KX","last_price":"0.61"})");
    const Result<Market> market = awaitTask(HTTP::get(server.base() + u"m"_s, decodeMarket));
    ASSERT_FALSE(market.ok());
    ASSERT_TRUE(market.error().isDecodingError());
    EXPECT_EQ(market.error().decodingError()->keyPath, u"last_price"_s);
}

TEST(HttpGet, AddressThatIsNoWebAddressFailsWithoutARequest)
{
    FixtureServer server;
    const QString base = server.base();
    for (const QString &address : {QString(), u"markets"_s, u"http://"_s, base + u"a b"_s, u"http://[::1"_s}) {
        const Result<Market> market = awaitTask(HTTP::get(address, decodeMarket));
        EXPECT_EQ(urlCode(market), UrlError::Code::BadUrl) << address.toStdString();
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpGet, SilenceIsATimeoutOfTheSession)
{
    FixtureServer server;
    server.route(u"/slow"_s, FixtureServer::Response{200, "{}", "application/json", 0, true});
    UrlSession quick(150ms);
    const Result<Market> market = awaitTask(HTTP::get(&quick, server.base() + u"slow"_s, decodeMarket));
    EXPECT_EQ(urlCode(market), UrlError::Code::TimedOut);
}

TEST(HttpGet, DroppedConnectionIsATransportFailureNotADecodingOne)
{
    FixtureServer server;
    FixtureServer::Response cut{200, R"({"ticker":"KX","last_price":0.61})"};
    cut.partialBody = 10;
    server.route(u"/cut"_s, cut);
    const Result<Market> market = awaitTask(HTTP::get(server.base() + u"cut"_s, decodeMarket));
    ASSERT_FALSE(market.ok());
    EXPECT_TRUE(market.error().isUrlError()) << market.error().description().toStdString();
}
