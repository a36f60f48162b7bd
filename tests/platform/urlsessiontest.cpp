#include "platform/urlsession.h"

#include "support/awaittask.h"
#include "support/endlessserver.h"
#include "support/fixtureserver.h"
#include "support/printers.h"
#include "support/silentnameserver.h"
#include "support/waituntil.h"
#include "support/scopedvariable.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

Result<HttpResponse> fetch(UrlSession &session, const QUrl &url, UrlSession::Headers headers = {}, QObject *context = nullptr)
{
    return awaitTask(session.get(url, std::move(headers), context));
}

} // namespace

TEST(UrlSession, SendsAPlainGetIdentifyingTheApp)
{
    FixtureServer server;
    server.route(u"/a/b"_s, 200, R"({"ok":true})");
    UrlSession session;
    const Result<HttpResponse> response = fetch(session, QUrl(server.base() + u"a/b?x=1"_s), {{"Authorization", "key"}});
    ASSERT_TRUE(response.ok()) << response.error().description().toStdString();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, R"({"ok":true})");

    ASSERT_EQ(server.requests().size(), 1u);
    const FixtureServer::Request &request = server.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/a/b?x=1");
    EXPECT_EQ(request.headers.value("user-agent"), UrlSession::userAgent());
    EXPECT_TRUE(request.headers.value("user-agent").startsWith("Quenzo/"));
    EXPECT_EQ(request.headers.value("authorization"), "key");
}

TEST(UrlSession, HandsEveryHttpStatusToTheCaller)
{
    FixtureServer server;
    server.route(u"/missing"_s, 404, "nope");
    server.route(u"/empty"_s, 204, "");
    UrlSession session;
    const Result<HttpResponse> missing = fetch(session, QUrl(server.base() + u"missing"_s));
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing->status, 404);
    const Result<HttpResponse> empty = fetch(session, QUrl(server.base() + u"empty"_s));
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->status, 204);
}

TEST(UrlSession, BadAddressFailsWithoutARequest)
{
    UrlSession session;
    for (const QString &address : {QString(), u"not a url"_s, u"/relative/path"_s}) {
        const Result<HttpResponse> response = fetch(session, QUrl(address));
        ASSERT_FALSE(response.ok());
        EXPECT_EQ(response.error().urlError()->code, UrlError::Code::BadUrl) << address.toStdString();
    }
}

TEST(UrlSession, SilenceLongerThanTheTimeoutIsATimeout)
{
    FixtureServer server;
    server.route(u"/slow"_s, FixtureServer::Response{200, "{}", "application/json", 0, true});
    UrlSession session(200ms);
    const Result<HttpResponse> response = fetch(session, QUrl(server.base() + u"slow"_s));
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().urlError()->code, UrlError::Code::TimedOut);
}

TEST(UrlSession, ClosedPortCannotConnect)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    UrlSession session;
    const Result<HttpResponse> response = fetch(session, QUrl(u"http://127.0.0.1:%1/x"_s.arg(port)));
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().urlError()->code, UrlError::Code::CannotConnect);
}

TEST(UrlSession, DestroyedContextCancelsTheRequest)
{
    FixtureServer server;
    server.route(u"/slow"_s, FixtureServer::Response{200, "{}", "application/json", 0, true});
    UrlSession session;
    auto *context = new QObject;
    QTimer::singleShot(50, context, [context] { context->deleteLater(); });
    const Result<HttpResponse> response = fetch(session, QUrl(server.base() + u"slow"_s), {}, context);
    ASSERT_FALSE(response.ok());
    EXPECT_TRUE(response.error().isCancelled());
}

TEST(UrlSession, ConnectionDroppedMidBodyIsATransportFailure)
{
    FixtureServer server;
    FixtureServer::Response cut{200, R"({"events":[{"id":"1"},{"id":"2"}]})"};
    cut.partialBody = 12;
    server.route(u"/cut"_s, cut);
    UrlSession session;
    const Result<HttpResponse> response = fetch(session, QUrl(server.base() + u"cut"_s));
    ASSERT_FALSE(response.ok()) << "a truncated body must not pass as a response";
    EXPECT_TRUE(response.error().isUrlError());
    EXPECT_FALSE(response.error().isCancelled());
}

TEST(UrlSession, SilenceMidBodyIsATimeout)
{
    FixtureServer server;
    FixtureServer::Response stalled{200, R"({"events":[{"id":"1"},{"id":"2"}]})"};
    stalled.partialBody = 12;
    stalled.hang = true;
    server.route(u"/stalled"_s, stalled);
    UrlSession session(200ms);
    const Result<HttpResponse> response = fetch(session, QUrl(server.base() + u"stalled"_s));
    ASSERT_FALSE(response.ok()) << "a truncated body must not pass as a response";
    EXPECT_EQ(response.error().urlError()->code, UrlError::Code::TimedOut);
}

TEST(UrlSession, RouteWithQueryTakesPrecedence)
{
    FixtureServer server;
    server.route(u"/a"_s, 200, "plain");
    server.route(u"/a?x=1&y=2"_s, 200, "exact");
    UrlSession session;
    EXPECT_EQ(fetch(session, QUrl(server.base() + u"a?x=1&y=2"_s))->body, "exact");
    EXPECT_EQ(fetch(session, QUrl(server.base() + u"a?y=2&x=1"_s))->body, "plain");
    EXPECT_EQ(fetch(session, QUrl(server.base() + u"a"_s))->body, "plain");
}

namespace {

/** Answers "/elsewhere" with a redirect to `target`, "/here" with one to its own "/final". */
class RedirectingServer
{
public:
    explicit RedirectingServer(QUrl elsewhere) : m_elsewhere(std::move(elsewhere))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString base() const { return u"http://127.0.0.1:%1/"_s.arg(m_server.serverPort()); }
    /** The head of every request, in arrival order. */
    const QList<QByteArray> &heads() const { return m_heads; }

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
        if (!head.contains("\r\n\r\n")) {
            socket->setProperty("head", head);
            return;
        }
        m_heads.append(head);
        QByteArray response = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
        if (head.startsWith("GET /elsewhere "))
            response = "HTTP/1.1 302 Found\r\nLocation: " + m_elsewhere.toEncoded()
                     + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        else if (head.startsWith("GET /here "))
            response = "HTTP/1.1 302 Found\r\nLocation: " + base().toUtf8()
                     + "final\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QUrl m_elsewhere;
    QList<QByteArray> m_heads;
};

} // namespace

TEST(UrlSession, CredentialsNeverFollowARedirectToAnotherOrigin)
{
    FixtureServer other;
    other.route(u"/landing"_s, 200, "{}");
    RedirectingServer server(QUrl(other.base() + u"landing"_s));
    UrlSession session;

    const Result<HttpResponse> keyed = fetch(session, QUrl(server.base() + u"elsewhere"_s), {{"Authorization", "key-123"}});
    EXPECT_FALSE(keyed.ok());
    EXPECT_TRUE(other.requests().empty()) << "the key went to another host";
    if (!keyed.ok()) {
        EXPECT_FALSE(keyed.error().description().contains(u"key-123"_s));
    }

    // Within the same origin the redirect is followed, key and all.
    const Result<HttpResponse> same = fetch(session, QUrl(server.base() + u"here"_s), {{"Authorization", "key-123"}});
    ASSERT_TRUE(same.ok()) << same.error().description().toStdString();
    EXPECT_EQ(same->status, 200);
    ASSERT_EQ(server.heads().size(), 3);
    EXPECT_TRUE(server.heads()[2].startsWith("GET /final "));
    EXPECT_TRUE(server.heads()[2].contains("Authorization: key-123"));

    // Without credentials redirects are followed as before.
    const Result<HttpResponse> plain = fetch(session, QUrl(server.base() + u"elsewhere"_s));
    ASSERT_TRUE(plain.ok()) << plain.error().description().toStdString();
    EXPECT_EQ(plain->status, 200);
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(other.requests()[0].headers.contains("authorization"));
}

TEST(UrlSession, DecompressedBodyIsNotMeasuredAgainstItsEncodedLength)
{
    // "{}" deflated is longer than "{}"; the announced length is that of the encoded body.
    const QByteArray encoded = qCompress(QByteArray("{}")).mid(4); // a zlib stream, as "deflate" sends it
    ASSERT_GT(encoded.size(), 2);
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, encoded] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, encoded] {
                const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
                socket->setProperty("head", head);
                if (!head.contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: deflate\r\n"
                              "Content-Length: " + QByteArray::number(encoded.size()) + "\r\nConnection: close\r\n\r\n"
                              + encoded);
                socket->disconnectFromHost();
            });
        }
    });
    UrlSession session;
    const Result<HttpResponse> response = fetch(session, QUrl(u"http://127.0.0.1:%1/z"_s.arg(server.serverPort())));
    ASSERT_TRUE(response.ok()) << response.error().description().toStdString();
    EXPECT_EQ(response->body, "{}");
}

namespace {

qsizetype threadCount()
{
    return QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

TEST(UrlSession, SessionsShareOneNetworkThreadEachWithItsOwnTimeout)
{
    FixtureServer server;
    server.route(u"/ok"_s, 200, "{}");
    server.route(u"/slow"_s, FixtureServer::Response{200, "{}", "application/json", 0, true});
    UrlSession first;
    ASSERT_TRUE(fetch(first, QUrl(server.base() + u"ok"_s)).ok());
    const qsizetype threads = threadCount();

    UrlSession quick(200ms);
    UrlSession patient(60s);
    auto context = std::make_unique<QObject>();
    QCoro::Task<Result<HttpResponse>> waiting = patient.get(QUrl(server.base() + u"slow"_s), {}, context.get());
    const Result<HttpResponse> timedOut = fetch(quick, QUrl(server.base() + u"slow"_s));
    ASSERT_FALSE(timedOut.ok());
    EXPECT_EQ(timedOut.error().urlError()->code, UrlError::Code::TimedOut);
    EXPECT_FALSE(waiting.isReady());
    EXPECT_EQ(threadCount(), threads);

    context.reset();
    const Result<HttpResponse> cancelled = awaitTask(std::move(waiting));
    ASSERT_FALSE(cancelled.ok());
    EXPECT_TRUE(cancelled.error().isCancelled());
}

TEST(UrlSession, ServerThatDripsEndsAtTheDeadline)
{
    FixtureServer server;
    // Never silent for long enough to trip the idle time-out; 5 s to finish.
    FixtureServer::Response drip{200, QByteArray(100, ' ')};
    drip.dripMs = 50;
    server.route(u"/drip"_s, drip);
    FixtureServer::Response brief{200, "{}"};
    brief.dripMs = 50;
    server.route(u"/brief"_s, brief);
    UrlSession session(500ms, 1s);

    const Result<HttpResponse> dripped = fetch(session, QUrl(server.base() + u"drip"_s));
    ASSERT_FALSE(dripped.ok()) << "the request outlived its deadline";
    EXPECT_EQ(dripped.error().urlError()->code, UrlError::Code::TimedOut);
    EXPECT_EQ(dripped.error().description(), u"the request timed out: 127.0.0.1"_s);

    // A slow body that ends within the deadline is whole.
    const Result<HttpResponse> whole = fetch(session, QUrl(server.base() + u"brief"_s));
    ASSERT_TRUE(whole.ok()) << whole.error().description().toStdString();
    EXPECT_EQ(whole->body, "{}");
}

namespace {

/** Answers every request with the same raw bytes, then closes the connection. */
class RawServer
{
public:
    explicit RawServer(QByteArray response) : m_response(std::move(response))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
                    socket->setProperty("head", head);
                    if (!head.contains("\r\n\r\n"))
                        return;
                    socket->write(m_response);
                    socket->disconnectFromHost();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url() const { return QUrl(u"http://127.0.0.1:%1/x"_s.arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    QByteArray m_response;
};

struct TransferCase
{
    const char *name;
    QByteArray response;
    UrlError::Code code;
    QString description;
};
QUENZO_PRINT_CASE_BY_NAME(TransferCase)

class UrlSessionFailedTransfer : public testing::TestWithParam<TransferCase>
{
};

} // namespace

// A failure says what happened to the transfer, not only that it failed.
TEST_P(UrlSessionFailedTransfer, SaysWhatHappened)
{
    RawServer server(GetParam().response);
    UrlSession session;
    const Result<HttpResponse> response = fetch(session, server.url());
    ASSERT_FALSE(response.ok()) << "passed as a response: " << response->body.toStdString();
    ASSERT_TRUE(response.error().isUrlError());
    EXPECT_EQ(response.error().urlError()->code, GetParam().code);
    EXPECT_TRUE(response.error().description().startsWith(GetParam().description))
        << response.error().description().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlSessionFailedTransfer,
    testing::Values(
        TransferCase{"ClosedMidBody", "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{\"events\":[",
                     UrlError::Code::ConnectionLost, u"the network connection was lost"_s},
        TransferCase{"ClosedBeforeAnswering", "", UrlError::Code::ConnectionLost, u"the network connection was lost"_s},
        TransferCase{"GzipBodyThatDoesNotInflate",
                     "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 12\r\n\r\nnot gzip at!",
                     UrlError::Code::Other, u"the request failed"_s},
        TransferCase{"DeflateBodyThatDoesNotInflate",
                     "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: 12\r\n\r\nnot zlib at!",
                     UrlError::Code::Other, u"the request failed"_s}),
    [](const testing::TestParamInfo<TransferCase> &info) { return std::string(info.param.name); });

namespace {

/** A complete response whose head is exactly `headSize` bytes, filler lines included. */
QByteArray responseWithHeadOf(qsizetype headSize)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    const QByteArray line = "X-Filler: " + QByteArray(1000, 'a') + "\r\n";
    while (head.size() + line.size() + 12 <= headSize)
        head += line;
    head += "X-Rest: " + QByteArray(headSize - head.size() - 12, 'b') + "\r\n";
    return head + "\r\n{}";
}

QByteArray responseWithBody(const QByteArray &body, const QByteArray &encoding = {})
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
         + (encoding.isEmpty() ? QByteArray() : "\r\nContent-Encoding: " + encoding) + "\r\n\r\n" + body;
}

constexpr qsizetype bodyLimit = 100'000;

struct LimitCase
{
    const char *name;
    QByteArray response;
    /** The body size of a response that passes; -1 when it must be refused as too large. */
    qsizetype bodySize;
};
QUENZO_PRINT_CASE_BY_NAME(LimitCase)

class UrlSessionLimit : public testing::TestWithParam<LimitCase>
{
};

} // namespace

// Heads up to 64 KiB and bodies up to the session's limit are whole; one byte more is refused.
TEST_P(UrlSessionLimit, RefusesOnlyWhatIsPastIt)
{
    RawServer server(GetParam().response);
    UrlSession session(UrlSession::defaultTimeout, UrlSession::defaultDeadline, bodyLimit);
    const Result<HttpResponse> response = fetch(session, server.url());
    if (GetParam().bodySize >= 0) {
        ASSERT_TRUE(response.ok()) << response.error().description().toStdString();
        EXPECT_EQ(response->body.size(), GetParam().bodySize);
        return;
    }
    ASSERT_FALSE(response.ok()) << "passed with a body of " << response->body.size() << " bytes";
    EXPECT_EQ(response.error().urlError()->code, UrlError::Code::TooLarge);
    EXPECT_EQ(response.error().description(), u"the response is too large: 127.0.0.1"_s);
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlSessionLimit,
    testing::Values(
        LimitCase{"HeadAtTheLimit", responseWithHeadOf(UrlSession::headLimit), 2},
        LimitCase{"HeadOneByteOver", responseWithHeadOf(UrlSession::headLimit + 1), -1},
        LimitCase{"BodyJustUnderTheLimit", responseWithBody(QByteArray(bodyLimit - 1, ' ')), bodyLimit - 1},
        LimitCase{"BodyAtTheLimit", responseWithBody(QByteArray(bodyLimit, ' ')), bodyLimit},
        LimitCase{"BodyOneByteOver", responseWithBody(QByteArray(bodyLimit + 1, ' ')), -1},
        // The limit is on what the body becomes, not on what travels.
        LimitCase{"DeflatedBodyThatInflatesPastTheLimit",
                  responseWithBody(qCompress(QByteArray(bodyLimit + 1, ' ')).mid(4), "deflate"), -1}),
    [](const testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.name); });

namespace {

struct EndlessCase
{
    const char *name;
    QByteArray start;
    QByteArray unit;
};
QUENZO_PRINT_CASE_BY_NAME(EndlessCase)

class UrlSessionEndlessAnswer : public testing::TestWithParam<EndlessCase>
{
};

} // namespace

// An answer that never ends is refused at its limit, holds up no other request meanwhile,
// and its connection is closed.
TEST_P(UrlSessionEndlessAnswer, IsTooLargeAndHoldsUpNothing)
{
    EndlessServer hostile(GetParam().start, GetParam().unit);
    FixtureServer healthy;
    healthy.route(u"/ok"_s, 200, "{}");
    UrlSession session(2s, 3s, 1024 * 1024);

    QCoro::Task<Result<HttpResponse>> endless = session.get(hostile.url());
    ASSERT_TRUE(waitUntil([&hostile] { return hostile.answered() == 1; }, 2000));
    const Result<HttpResponse> meanwhile = fetch(session, QUrl(healthy.base() + u"ok"_s));
    ASSERT_TRUE(meanwhile.ok()) << meanwhile.error().description().toStdString();
    EXPECT_EQ(meanwhile->body, "{}");

    const Result<HttpResponse> refused = awaitTask(std::move(endless));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().urlError()->code, UrlError::Code::TooLarge);
    EXPECT_EQ(refused.error().description(), u"the response is too large: 127.0.0.1"_s);
    EXPECT_TRUE(waitUntil([&hostile] { return hostile.closedByClient() == 1; }, 2000))
        << "the hostile connection is still open";
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlSessionEndlessAnswer,
    testing::Values(
        EndlessCase{"HeaderLines", "HTTP/1.1 200 OK\r\n", "X-Filler: " + QByteArray(100, 'a') + "\r\n"},
        EndlessCase{"OneHeaderLine", "HTTP/1.1 200 OK\r\nX-Filler: ", QByteArray(1000, 'a')},
        EndlessCase{"ChunkedBody", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                    "4000\r\n" + QByteArray(0x4000, ' ') + "\r\n"},
        // Extensions that never end bring no body at all, only bytes.
        EndlessCase{"ChunkExtension", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;",
                    QByteArray(1000, 'a')},
        EndlessCase{"BodyOfAnEnormousLength", "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n",
                    QByteArray(1000, ' ')}),
    [](const testing::TestParamInfo<EndlessCase> &info) { return std::string(info.param.name); });

// A redirect that is not followed says why.
TEST(UrlSession, RefusedRedirectSaysWhy)
{
    struct Case
    {
        const char *from;
        const char *to;
        bool credentials;
        const char *refusal;
    };
    const Case cases[] = {
        {"http://a.test/x", "http://b.test/y", false, nullptr},
        {"https://a.test/x", "https://b.test/y", true, "the redirect from a.test to b.test was refused: the request's credentials stay with their origin"},
        {"https://a.test/x", "https://a.test/y", true, nullptr},
        {"http://a.test/x", "https://a.test/y", false, nullptr},
        {"https://a.test/x", "http://a.test/y", false, "the redirect from a.test to a.test was refused: it leaves https for plain http"},
        {"http://a.test/x", "file:///etc/passwd", false, "the redirect from a.test to a file: address was refused: only http and https are followed"},
        {"http://a.test/x", "ftp://b.test/f", false, "the redirect from a.test to a ftp: address was refused: only http and https are followed"},
        {"http://a.test/x", "http:///y", false, "the redirect from a.test to an address without a host was refused"},
    };
    for (const Case &c : cases) {
        const std::optional<QString> refusal =
            UrlSession::redirectRefusal(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to)), c.credentials);
        if (!c.refusal)
            EXPECT_EQ(refusal, std::nullopt) << c.from << " -> " << c.to;
        else
            EXPECT_EQ(refusal, QString::fromLatin1(c.refusal)) << c.from << " -> " << c.to;
    }

    // And a session hands the reason on.
    RedirectingServer server(QUrl(u"file:///etc/passwd"_s));
    UrlSession session;
    const Result<HttpResponse> response = fetch(session, QUrl(server.base() + u"elsewhere"_s));
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().description(),
              u"the request failed: the redirect from 127.0.0.1 to a file: address was refused: only http and https are followed"_s);
}

namespace {

/** A loopback port that nothing listens on. */
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

// A proxy from the environment carries the request; a proxy out of reach is named as such,
// without the credentials in its address.
TEST(UrlSession, ProxyFromTheEnvironment)
{
    FixtureServer proxy;
    proxy.route(u"/ok"_s, 200, "{}");
    const QByteArray live = proxy.base().toLatin1();
    {
        ScopedVariable variable("http_proxy", live);
        UrlSession session;
        const Result<HttpResponse> response = fetch(session, QUrl(u"http://scores.quenzo.test/ok"_s));
        ASSERT_EQ(proxy.requests().size(), 1u);
        EXPECT_EQ(proxy.requests()[0].target, "http://scores.quenzo.test/ok");
    }

    const QByteArray port = QByteArray::number(closedPort());
    ScopedVariable variable("http_proxy", "http://user:secret@127.0.0.1:" + port);
    UrlSession session;
    const Result<HttpResponse> dead = fetch(session, QUrl(u"http://scores.quenzo.test/ok"_s));
    ASSERT_FALSE(dead.ok());
    EXPECT_EQ(dead.error().urlError()->code, UrlError::Code::CannotConnect);
    EXPECT_EQ(dead.error().description(),
              u"could not connect to the server: the proxy http://127.0.0.1:%1 could not be reached"_s.arg(QString::fromLatin1(port)));

    // A host that no_proxy names goes straight to the server.
    ScopedVariable bypass("no_proxy", "localhost, 127.0.0.1");
    const Result<HttpResponse> direct = fetch(session, QUrl(proxy.base() + u"ok"_s));
    ASSERT_TRUE(direct.ok()) << direct.error().description().toStdString();
    EXPECT_EQ(direct->body, "{}");
}

namespace {

/** The longest time the main thread went without serving a 50 ms timer, while it lives. */
class MainThreadWatch
{
public:
    MainThreadWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start(50);
    }

    qint64 longestGapMs() const { return std::max(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

const QUrl hungHost(u"http://scores.quenzo.test/apis/site/v2/sports/football/nfl/scoreboard"_s);

struct HungLookupCase
{
    const char *name;
    std::chrono::milliseconds silence;
    std::chrono::milliseconds deadline;
    /** When the request's owner goes away; never when zero. */
    std::chrono::milliseconds ownerGoesAfter;
    UrlError::Code code;
    /** When the request must have ended by. */
    std::chrono::milliseconds endsBy;
};
QUENZO_PRINT_CASE_BY_NAME(HungLookupCase)

class UrlSessionHungLookup : public testing::TestWithParam<HungLookupCase>
{
};

} // namespace

// A name server that never answers holds up the request that needs it, and nothing else:
// however the request ends, the main thread never waits for the lookup.
TEST_P(UrlSessionHungLookup, EndsOnTimeAndFreezesNothing)
{
    SilentNameServer nameServer;
    if (!nameServer.unavailable().isEmpty())
        GTEST_SKIP() << nameServer.unavailable().toStdString();
    // Made inside the namespace: its loopback is the session's.
    FixtureServer healthy;
    healthy.route(u"/ok"_s, 200, "{}");
    const HungLookupCase &param = GetParam();
    UrlSession session(param.silence, param.deadline);

    MainThreadWatch watch;
    QElapsedTimer clock;
    clock.start();
    auto owner = std::make_unique<QObject>();
    if (param.ownerGoesAfter > 0ms)
        QTimer::singleShot(param.ownerGoesAfter, owner.get(), [&owner] { owner.reset(); });
    QCoro::Task<Result<HttpResponse>> hung = session.get(hungHost, {}, owner.get());
    ASSERT_TRUE(waitUntil([&nameServer] { return nameServer.wasAsked(); }, 5000)) << "no lookup reached the name server";

    const Result<HttpResponse> meanwhile = fetch(session, QUrl(healthy.base() + u"ok"_s));
    ASSERT_TRUE(meanwhile.ok()) << meanwhile.error().description().toStdString();

    const Result<HttpResponse> ended = awaitTask(std::move(hung));
    const qint64 took = clock.elapsed();
    ASSERT_FALSE(ended.ok());
    EXPECT_EQ(ended.error().urlError()->code, param.code) << ended.error().description().toStdString();
    EXPECT_LT(took, param.endsBy.count());
    EXPECT_LT(watch.longestGapMs(), 200) << "the main thread waited";
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlSessionHungLookup,
    testing::Values(HungLookupCase{"Silence", 2s, 30s, 0ms, UrlError::Code::TimedOut, 3500ms},
                    HungLookupCase{"Deadline", 10s, 2s, 0ms, UrlError::Code::TimedOut, 3500ms},
                    HungLookupCase{"OwnerGone", 10s, 30s, 1s, UrlError::Code::Cancelled, 2500ms}),
    [](const testing::TestParamInfo<HungLookupCase> &info) { return std::string(info.param.name); });

// The silence time-out ends a lookup that a name server never answers: the line says that
// the lookup did not finish, where a server that went silent is only a time-out. A proxy's
// name is the proxy's lookup.
TEST(UrlSession, SilenceDuringANameLookupSaysTheLookupDidNotFinish)
{
    SilentNameServer nameServer;
    if (!nameServer.unavailable().isEmpty())
        GTEST_SKIP() << nameServer.unavailable().toStdString();
    FixtureServer silent;
    silent.route(u"/hang"_s, FixtureServer::Response{200, "{}", "application/json", 0, true});
    UrlSession session(1s, 30s);

    const Result<HttpResponse> lookup = fetch(session, hungHost);
    ASSERT_FALSE(lookup.ok());
    EXPECT_EQ(lookup.error().urlError()->code, UrlError::Code::TimedOut);
    EXPECT_EQ(lookup.error().description(),
              u"the request timed out: the name lookup of scores.quenzo.test did not finish in 1 s"_s);

    const Result<HttpResponse> server = fetch(session, QUrl(silent.base() + u"hang"_s));
    ASSERT_FALSE(server.ok());
    EXPECT_EQ(server.error().description(), u"the request timed out: 127.0.0.1"_s);

    ScopedVariable proxy("http_proxy", "http://user:secret@proxy.quenzo.test:3128");
    UrlSession quick(500ms, 30s);
    const Result<HttpResponse> proxied = fetch(quick, hungHost);
    ASSERT_FALSE(proxied.ok());
    EXPECT_EQ(proxied.error().description(),
              u"the request timed out: the name lookup of the proxy http://proxy.quenzo.test:3128 did not finish in 0.5 s"_s);
}

// Quitting while a lookup hangs: everything that owns a request goes, and the process ends
// within a second.
TEST(UrlSessionHungLookupDeathTest, QuittingEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SilentNameServer nameServer;
    if (!nameServer.unavailable().isEmpty())
        GTEST_SKIP() << nameServer.unavailable().toStdString();
    const auto quitDuringLookup = [&nameServer] {
        UrlSession session;
        auto owner = std::make_unique<QObject>();
        QCoro::Task<Result<HttpResponse>> hung = session.get(hungHost, {}, owner.get());
        if (!waitUntil([&nameServer] { return nameServer.wasAsked(); }, 5000))
            std::_Exit(2);
        // Past a second the process is ended from outside, and not with status 0.
        ::alarm(1);
        owner.reset();
        std::exit(0);
    };
    EXPECT_EXIT(quitDuringLookup(), testing::ExitedWithCode(0), "");
}

// At start-up the transport's library may wait for the first window: requests made meanwhile
// wait with it, and go out once it is loaded. Run in a process of its own, where nothing has
// loaded the library yet.
TEST(UrlSessionDeathTest, RequestsWaitForADeferredTransport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto deferThenLoad = [] {
        FixtureServer server;
        server.route(u"/ok"_s, 200, "{}");
        UrlSession::deferTransport();
        UrlSession session;
        QCoro::Task<Result<HttpResponse>> waiting = session.get(QUrl(server.base() + u"ok"_s));
        waitUntil([] { return false; }, 300);
        if (!server.requests().empty())
            std::_Exit(2);
        UrlSession::loadTransport();
        const Result<HttpResponse> response = awaitTask(std::move(waiting));
        std::exit(response.ok() && response->body == "{}" ? 0 : 3);
    };
    EXPECT_EXIT(deferThenLoad(), testing::ExitedWithCode(0), "");
}

// A network library that cannot be loaded fails every request at once, as a failure that no
// retry can help, and the line keeps the loader's own words. Run in a process of its own,
// started with a library path where "libcurl.so.4" is no library.
TEST(UrlSessionDeathTest, AnUnloadableLibraryFailsAsTheTransportUnavailable)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile fake(folder.filePath(u"libcurl.so.4"_s));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write(QByteArray(4096, 'x'));
    fake.close();
    ScopedVariable path("LD_LIBRARY_PATH", QFile::encodeName(folder.path()));
    const auto requestWithoutLibrary = [] {
        FixtureServer server;
        server.route(u"/ok"_s, 200, "{}");
        UrlSession session;
        const Result<HttpResponse> response = fetch(session, QUrl(server.base() + u"ok"_s));
        if (response.ok() || !server.requests().empty())
            std::_Exit(2);
        const bool unavailable = response.error().urlError()->code == UrlError::Code::TransportUnavailable;
        std::fprintf(stderr, "%s|%s\n", unavailable ? "unavailable" : "other",
                     qPrintable(response.error().description()));
        std::exit(0);
    };
    EXPECT_EXIT(requestWithoutLibrary(), testing::ExitedWithCode(0),
                "unavailable\\|the request failed: the transfer could not start: libcurl could not be loaded: "
                ".*/libcurl\\.so\\.4: invalid ELF header");
}
