#include "feeds/http.h"

#include "support/awaittask.h"
#include "support/fixtureserver.h"
#include "support/printers.h"
#include "support/scopedvariable.h"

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

namespace {


struct ProxyStatusCase
{
    const char *name;
    int status;
    /** The description; %1 is the proxy's port. */
    const char16_t *description;
};
QUENZO_PRINT_CASE_BY_NAME(ProxyStatusCase)

class HttpGetThroughAProxy : public testing::TestWithParam<ProxyStatusCase>
{
};

} // namespace

// Over plain http a proxy's refusal comes as a status of the answer: it is the proxy's, and
// the line names the proxy (never its credentials) rather than blame the server.
TEST_P(HttpGetThroughAProxy, NamesTheProxyForItsOwnStatuses)
{
    const ProxyStatusCase &c = GetParam();
    FixtureServer proxy;
    proxy.setFallback([&c](const FixtureServer::Request &) {
        return FixtureServer::Response{c.status, "<html><body>Proxy says no</body></html>", "text/html"};
    });
    const QByteArray port = QByteArray::number(proxy.baseUrl().port());
    ScopedVariable variable("http_proxy", "http://user:secret@127.0.0.1:" + port);

    const Result<Market> market = awaitTask(HTTP::get(u"http://scores.quenzo.test/markets/KX"_s, decodeMarket));

    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].target, "http://scores.quenzo.test/markets/KX");
    EXPECT_EQ(urlCode(market), UrlError::Code::BadServerResponse);
    EXPECT_EQ(market.error().description(), QString::fromUtf16(c.description).arg(QString::fromLatin1(port)));
    EXPECT_FALSE(market.error().description().contains(u"secret"_s));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, HttpGetThroughAProxy,
    testing::Values(
        ProxyStatusCase{"ProxyAuthenticationRequired", 407,
                        u"bad server response: HTTP 407 from the proxy http://127.0.0.1:%1 on the way to scores.quenzo.test"},
        ProxyStatusCase{"BadGateway", 502,
                        u"bad server response: HTTP 502 from the proxy http://127.0.0.1:%1 on the way to scores.quenzo.test"},
        ProxyStatusCase{"ServiceUnavailable", 503,
                        u"bad server response: HTTP 503 from the proxy http://127.0.0.1:%1 on the way to scores.quenzo.test"},
        ProxyStatusCase{"GatewayTimeout", 504,
                        u"bad server response: HTTP 504 from the proxy http://127.0.0.1:%1 on the way to scores.quenzo.test"},
        // What the server answered, passed on by the proxy, stays the server's.
        ProxyStatusCase{"NotFound", 404, u"bad server response: HTTP 404 from scores.quenzo.test"},
        ProxyStatusCase{"InternalServerError", 500, u"bad server response: HTTP 500 from scores.quenzo.test"}),
    [](const testing::TestParamInfo<ProxyStatusCase> &info) { return std::string(info.param.name); });

TEST(HttpGet, WithoutAProxyAGatewayStatusIsTheServers)
{
    FixtureServer server;
    server.route(u"/m"_s, 503, "<html>busy</html>");
    const Result<Market> market = awaitTask(HTTP::get(server.base() + u"m"_s, decodeMarket));
    EXPECT_EQ(urlCode(market), UrlError::Code::BadServerResponse);
    EXPECT_EQ(market.error().description(), u"bad server response: HTTP 503 from 127.0.0.1"_s);
}

namespace {

const QString webPageReason =
    u"the data couldn't be read: 127.0.0.1 sent a web page, not the JSON data asked for (a network that asks for a login may be the cause)"_s;

const QByteArray loginPage = "<!DOCTYPE html>\n<html><head><title>Sign in to Guest Wi-Fi</title></head>"
                             "<body><form action=\"/login\"><input name=\"room\"></form></body></html>";

enum class Outcome { Decodes, WebPage, NotDecoded };

struct BodyCase
{
    const char *name;
    FixtureServer::Response response;
    Outcome outcome;
};
QUENZO_PRINT_CASE_BY_NAME(BodyCase)

class HttpGetBody : public testing::TestWithParam<BodyCase>
{
};

} // namespace

// A network that asks for a login answers every address with its page: the line says a page
// came, where the JSON decoder would only find no JSON. Only the words change: a body that
// decodes still does, whatever its type, and a JSON body that does not is still named by key.
TEST_P(HttpGetBody, SaysWhenAWebPageCameInsteadOfData)
{
    const BodyCase &c = GetParam();
    FixtureServer server;
    server.route(u"/markets/KX"_s, c.response);
    server.route(u"/login"_s, FixtureServer::Response{200, loginPage, "text/html; charset=utf-8"});
    const Result<Market> market = awaitTask(HTTP::get(server.base() + u"markets/KX"_s, decodeMarket));
    if (c.outcome == Outcome::Decodes) {
        ASSERT_TRUE(market.ok()) << market.error().description().toStdString();
        EXPECT_EQ(market->ticker, u"KX"_s);
        return;
    }
    ASSERT_FALSE(market.ok());
    EXPECT_TRUE(market.error().isDecodingError());
    if (c.outcome == Outcome::WebPage)
        EXPECT_EQ(market.error().description(), webPageReason);
    else
        EXPECT_FALSE(market.error().description().contains(u"web page"_s)) << market.error().description().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, HttpGetBody,
    testing::Values(
        BodyCase{"LoginPage", {200, loginPage, "text/html; charset=UTF-8"}, Outcome::WebPage},
        BodyCase{"RedirectToALoginPage", [] {
                     FixtureServer::Response redirect{302, "", "text/html"};
                     redirect.location = "/login";
                     return redirect;
                 }(), Outcome::WebPage},
        BodyCase{"MarkupSentAsJson", {200, "\r\n  <html><body>Sign in</body></html>", "application/json"}, Outcome::WebPage},
        BodyCase{"TextSentAsHtml", {200, "Please sign in to continue.", "text/html"}, Outcome::WebPage},
        BodyCase{"XhtmlPage", {200, "Sign in", "application/xhtml+xml"}, Outcome::WebPage},
        BodyCase{"JsonSentAsHtml", {200, R"({"ticker":"KX","last_price":0.61})", "text/html"}, Outcome::Decodes},
        BodyCase{"JsonThatDoesNotDecodeSentAsHtml", {200, R"({"ticker":"KX","last_price":"0.61"})", "text/html"},
                 Outcome::NotDecoded},
        BodyCase{"TextSentAsJson", {200, "Please sign in to continue.", "application/json"}, Outcome::NotDecoded},
        BodyCase{"EmptyHtml", {200, "", "text/html"}, Outcome::NotDecoded}),
    [](const testing::TestParamInfo<BodyCase> &info) { return std::string(info.param.name); });
