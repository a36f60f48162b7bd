#include "platform/proxychoice.h"

#include <QHash>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct ChoiceCase
{
    const char *name;
    const char *url;
    QHash<QByteArray, QByteArray> environment;
    /** The proxy chosen; empty for none. */
    QByteArray proxy;
};
QUENZO_PRINT_CASE_BY_NAME(ChoiceCase)

class ProxyChoiceForUrl : public testing::TestWithParam<ChoiceCase>
{
};

} // namespace

TEST_P(ProxyChoiceForUrl, FollowsTheVariables)
{
    const QHash<QByteArray, QByteArray> &variables = GetParam().environment;
    const ProxyChoice::Environment environment = [&variables](const char *name) { return variables.value(name); };
    EXPECT_EQ(ProxyChoice::forUrl(QUrl(QString::fromLatin1(GetParam().url)), environment), GetParam().proxy);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProxyChoiceForUrl,
    testing::Values(
        ChoiceCase{"NoVariables", "https://site.api.espn.com/x", {}, ""},
        ChoiceCase{"HttpsProxy", "https://site.api.espn.com/x", {{"https_proxy", "http://p:3128"}}, "http://p:3128"},
        ChoiceCase{"UpperCaseHttpsProxy", "https://site.api.espn.com/x", {{"HTTPS_PROXY", "p:3128"}}, "p:3128"},
        ChoiceCase{"HttpsProxyIsNotForHttp", "http://s.test/x", {{"https_proxy", "p:3128"}}, ""},
        ChoiceCase{"HttpProxy", "http://s.test/x", {{"http_proxy", "p:8080"}}, "p:8080"},
        // A CGI client can set HTTP_PROXY through its Proxy header.
        ChoiceCase{"UpperCaseHttpProxyIsIgnored", "http://s.test/x", {{"HTTP_PROXY", "p:8080"}}, ""},
        ChoiceCase{"AllProxyAsFallback", "https://s.test/x", {{"all_proxy", "socks5h://p:1080"}}, "socks5h://p:1080"},
        ChoiceCase{"OwnSchemeBeforeAllProxy", "https://s.test/x", {{"all_proxy", "a:1"}, {"https_proxy", "b:2"}}, "b:2"},
        ChoiceCase{"EmptyVariableIsNone", "https://s.test/x", {{"https_proxy", ""}, {"ALL_PROXY", "a:1"}}, "a:1"},
        ChoiceCase{"NoProxyNamesTheHost", "https://s.test/x", {{"https_proxy", "p:1"}, {"no_proxy", "s.test"}}, ""},
        ChoiceCase{"NoProxyCoversSubdomains", "https://api.s.test/x", {{"https_proxy", "p:1"}, {"no_proxy", ".s.test"}}, ""},
        ChoiceCase{"NoProxyIsNotASuffixMatch", "https://bas.test/x", {{"https_proxy", "p:1"}, {"no_proxy", "s.test"}}, "p:1"},
        ChoiceCase{"NoProxyStar", "https://s.test/x", {{"https_proxy", "p:1"}, {"NO_PROXY", "*"}}, ""},
        ChoiceCase{"NoProxyListWithSpaces", "http://127.0.0.1:9/x", {{"http_proxy", "p:1"}, {"no_proxy", "localhost, 127.0.0.1"}}, ""},
        ChoiceCase{"NoProxySubnet", "http://10.1.2.3/x", {{"http_proxy", "p:1"}, {"no_proxy", "10.0.0.0/8"}}, ""},
        ChoiceCase{"OutsideTheSubnet", "http://11.1.2.3/x", {{"http_proxy", "p:1"}, {"no_proxy", "10.0.0.0/8"}}, "p:1"},
        ChoiceCase{"NoProxyIPv6", "http://[::1]:8/x", {{"http_proxy", "p:1"}, {"no_proxy", "::1"}}, ""},
        ChoiceCase{"CaseOfNamesDoesNotMatter", "https://S.Test/x", {{"https_proxy", "p:1"}, {"no_proxy", "s.TEST"}}, ""}),
    [](const testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

TEST(ProxyChoice, DisplayNameLeavesOutCredentials)
{
    EXPECT_EQ(ProxyChoice::displayName("127.0.0.1:9"), u"http://127.0.0.1:9"_s);
    EXPECT_EQ(ProxyChoice::displayName("http://user:secret@proxy.test:3128/"), u"http://proxy.test:3128"_s);
    EXPECT_EQ(ProxyChoice::displayName("socks5h://proxy.test"), u"socks5h://proxy.test"_s);
    EXPECT_EQ(ProxyChoice::displayName("[::1]:8080"), u"http://[::1]:8080"_s);
}

// Only an http or https proxy asked for a plain-http address passes the request on as it is;
// https goes through a tunnel, and a SOCKS proxy only carries bytes.
TEST(ProxyChoice, RelaysOnlyPlainHttpThroughAnHttpProxy)
{
    const QUrl http(u"http://s.test/x"_s);
    EXPECT_TRUE(ProxyChoice::relays("p:8080", http));
    EXPECT_TRUE(ProxyChoice::relays("http://user:secret@p:8080", http));
    EXPECT_TRUE(ProxyChoice::relays("HTTPS://p:443", http));
    EXPECT_FALSE(ProxyChoice::relays("http://p:8080", QUrl(u"https://s.test/x"_s)));
    EXPECT_FALSE(ProxyChoice::relays("socks5h://p:1080", http));
    EXPECT_FALSE(ProxyChoice::relays("", http));
}
