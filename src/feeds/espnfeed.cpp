/*
 * Implements ScoresSource over ESPN's site API. get() joins the root and a request path and
 * fetches it through the feed's session. games() and teams() hand the body to a ResponseMemo keyed
 * by the request, so a repeated body reuses what was decoded before. scoreboard() and schedule()
 * only build paths and go through games().
 */
#include "espnfeed.h"

#include "feeds/espnparser.h"
#include "feeds/http.h"
#include "platform/servicesetting.h"

using namespace Qt::Literals::StringLiterals;

QUrl EspnFeed::defaultRoot()
{
    return QUrl(ServiceSetting::value("QUENZO_ESPN_ROOT", u"https://site.api.espn.com/apis/site/v2/sports/"_s));
}

EspnFeed::EspnFeed(QUrl root, std::chrono::milliseconds timeout, std::chrono::milliseconds deadline)
    : m_root(std::move(root))
    , m_session(timeout, deadline)
{
}

EspnFeed::~EspnFeed() = default;

QCoro::Task<Result<QByteArray>> EspnFeed::get(QString path)
{
    // A slash is added when the root lacks one, so "…/sports" and "…/sports/" both give
    // "…/sports/football/nfl/scoreboard".
    QString address = m_root.toString(QUrl::FullyEncoded);
    if (!address.endsWith(u'/'))
        address += u'/';
    address += path;
    const std::optional<QUrl> url = HTTP::webAddress(address);
    // An address that does not read as a web address fails before any request.
    if (!url)
        co_return UrlError::make(UrlError::Code::BadUrl, address);
    co_return co_await HTTP::fetch(&m_session, *url);
}

QCoro::Task<Result<GameList>> EspnFeed::games(QString leagueId, QString path)
{
    // Copying the shared pointer before the await keeps the memos alive should the feed be
    // destroyed while the request is in flight.
    const std::shared_ptr<Memos> memos = m_memos;
    const Result<QByteArray> body = co_await get(path);
    // The league id is part of the request: the games carry it.
    Result<ResponseMemo<std::vector<Game>>::Shared> games = memos->games.decoded(
        leagueId + u' ' + path, body, [&leagueId](const QByteArray &bytes) { return EspnParser::events(bytes, leagueId); });
    if (!games)
        co_return games.error();
    co_return GameList(std::move(games).value());
}

QCoro::Task<Result<GameList>> EspnFeed::scoreboard(League league)
{
    QString path = league.path + u"/scoreboard"_s;
    if (!league.scoreboardQuery.isEmpty())
        path += u'?' + league.scoreboardQuery;
    // An empty scoreboardQuery adds no "?", so the path stays "<path>/scoreboard".
    return games(league.id, std::move(path));
}

QCoro::Task<Result<std::vector<Team>>> EspnFeed::teams(League league)
{
    const QString path = league.path + u"/teams?limit=1000"_s;
    // Held for the same reason as in games().
    const std::shared_ptr<Memos> memos = m_memos;
    const Result<QByteArray> body = co_await get(path);
    const Result<ResponseMemo<std::vector<Team>>::Shared> teams = memos->teams.decoded(path, body, EspnParser::teams);
    if (!teams)
        co_return teams.error();
    co_return **teams;
}

QCoro::Task<Result<std::vector<Game>>> EspnFeed::schedule(League league, QString teamId)
{
    // The id comes from outside data: it must name one segment, whatever it contains.
    if (teamId.isEmpty() || teamId == u"."_s || teamId == u".."_s)
        co_return UrlError::make(UrlError::Code::BadUrl, u"team id \"%1\""_s.arg(teamId));
    const Result<GameList> games = co_await this->games(league.id, league.path + u"/teams/"_s + HTTP::encoded(teamId) + u"/schedule"_s);
    if (!games)
        co_return games.error();
    co_return games->games();
}

// Hands the games back as given; no request is made.
QCoro::Task<std::vector<Game>> EspnFeed::details(std::vector<Game> games)
{
    co_return games;
}
