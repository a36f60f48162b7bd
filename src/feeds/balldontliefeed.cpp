/*
 * Implements the balldontlie scores feed. A public call sends any league it does not serve to the
 * owned ESPN feed. Otherwise it takes a rate-limit slot, builds a query path, fetches through
 * get(), and maps the JSON through BalldontlieParser into Game values using the built-in teams.
 * Whole answers are cached per league, or per league and team, so a spent budget or an unknown
 * team still returns the last result. details() keeps a play cache and the last play id handed out
 * for each game, both pruned to the games live in the latest call. fetchNewPlays() fills a game's
 * cache entry before details() reads it.
 */
#include "balldontliefeed.h"

#include "feeds/balldontlieplays.h"
#include "feeds/http.h"
#include "model/marketdates.h"
#include "platform/bundle.h"
#include "platform/keychain.h"
#include "platform/log.h"
#include "platform/servicesetting.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

using BalldontlieParser::Page;
using BalldontlieParser::PlayDTO;

namespace {

/** Results asked for per page; the service's maximum. */
constexpr int perPage = 100;
/** A schedule reads at most this many pages after the first. */
constexpr int maxScheduleExtraPages = 2;
/** One call reads at most this many pages of a game's plays. */
constexpr int maxPlayPages = 5;
// Used for fixed 24-hour offsets in scoreboardDays(), never for calendar arithmetic.
constexpr qint64 secondsPerDay = 86400;

const QString s_nfl = u"nfl"_s;

bool isSupported(QStringView leagueId)
{
    // A linear search over the supported ids; any other id counts as unsupported.
    return std::find(Balldontlie::supported.begin(), Balldontlie::supported.end(), leagueId)
        != Balldontlie::supported.end();
}

QString gamesPath(const QString &leagueId)
{
    // NFL sits under its own prefix, and every other league uses the root "v1/games". Both paths
    // end in "?", so the callers append their parameters directly.
    return leagueId == s_nfl ? u"nfl/v1/games?"_s : u"v1/games?"_s;
}

/** The mapped games of one page of game records, and the page's next cursor. */
struct GamesPage
{
    std::vector<Game> games;
    std::optional<qint64> nextCursor;
};

template<typename Dto>
GamesPage mapPage(const Page<Dto> &page, const std::vector<Team> &teams)
{
    GamesPage out;
    out.nextCursor = page.nextCursor();
    out.games.reserve(page.data.size());
    for (const Dto &record : page.data) {
        if (std::optional<Game> game = record.game(teams))
            out.games.push_back(std::move(*game));
    }
    return out;
}

// Any id other than "nfl" is read as an NBA page; scoreboard() and schedule() call this only after
// isSupported() has passed.
Result<GamesPage> readGames(const QString &leagueId, const QByteArray &body, const std::vector<Team> &teams)
{
    if (leagueId == s_nfl) {
        const Result<Page<BalldontlieParser::NFLGameDTO>> page = BalldontlieParser::nflGames(body);
        if (!page)
            return page.error();
        return mapPage(*page, teams);
    }
    const Result<Page<BalldontlieParser::NBAGameDTO>> page = BalldontlieParser::nbaGames(body);
    if (!page)
        return page.error();
    return mapPage(*page, teams);
}

const QTimeZone &newYork()
{
    // Built once on first use and shared by every season() call.
    static const QTimeZone zone("America/New_York");
    return zone;
}

} // namespace

QString Balldontlie::publicRoot()
{
    return ServiceSetting::value("QUENZO_BALLDONTLIE_ROOT", u"https://api.balldontlie.io/"_s);
}

Balldontlie::Balldontlie(QString base, std::optional<QString> apiKey, const QHash<QString, qint64> &requestsPerMinute,
                         const Clock &clock, QUrl espnRoot)
    : m_base(std::move(base))
    , m_apiKey(std::move(apiKey))
    , m_clock(&clock)
    , m_espn(std::move(espnRoot))
{
    if (!m_base.endsWith(u'/'))
        m_base += u'/';
    for (QStringView id : supported) {
        const QString key = id.toString();
        // Only the supported ids get a limiter, with 5 per minute when the map has no entry for
        // the id. The map is not changed after this point, so pointers returned by limiter() stay
        // valid for the feed's life.
        m_limiters.try_emplace(key, requestsPerMinute.value(key, 5), clock);
    }
}

Balldontlie::~Balldontlie() = default;

const RateLimiter *Balldontlie::limiter(QStringView leagueId) const
{
    const auto found = m_limiters.find(leagueId.toString());
    return found == m_limiters.end() ? nullptr : &found->second;
}

bool Balldontlie::take(const QString &leagueId)
{
    const auto found = m_limiters.find(leagueId);
    // An id without a limiter counts as spent, so no request goes out for it.
    return found != m_limiters.end() && found->second.take();
}

QCoro::Task<Result<QByteArray>> Balldontlie::get(QString path)
{
    // A joined string that is not a valid address ends the call with BadUrl. The key is never part
    // of this string.
    const std::optional<QUrl> url = HTTP::webAddress(m_base + path);
    if (!url)
        co_return UrlError::make(UrlError::Code::BadUrl, m_base + path);
    UrlSession::Headers headers;
    // The bare key, no scheme word: that is what the service reads.
    if (m_apiKey)
        headers.emplace_back("Authorization", m_apiKey->toUtf8());
    Result<HttpResponse> response = co_await HTTP::session().get(*url, std::move(headers));
    if (!response)
        co_return response.error();
    // The status is checked only when the response reports itself as HTTP. A non-200 answer is
    // logged with the path alone and turned into a status error.
    if (response->isHttp() && response->status != 200) {
        Log::error("balldontlie %{public}s: HTTP %ld", path, response->status);
        co_return HTTP::statusError(*response, *url);
    }
    // A DecodingError from HTTP::webPage ends the call in place of the body.
    if (std::optional<DecodingError> page = HTTP::webPage(*response, *url))
        co_return *std::move(page);
    co_return std::move(response).value().body;
}

QCoro::Task<Result<GameList>> Balldontlie::scoreboard(League league)
{
    if (!isSupported(league.id))
        co_return co_await m_espn.scoreboard(std::move(league));
    const QString id = league.id;
    if (!take(id)) {
        Log::notice("balldontlie %{public}s: rate limit, serving cached scoreboard", id);
        // With the budget spent, the last scoreboard of this league is returned, or an empty
        // GameList if none has been stored yet.
        co_return m_lastScoreboard.value(id);
    }
    const std::vector<Team> teams = Team::builtIn().value(id);
    const QDateTime now = m_clock->now();
    QStringList query;
    // Three dates[] parameters joined with "&", one for each of yesterday, today and tomorrow in
    // New York.
    for (const QString &day : scoreboardDays(now))
        query.append(u"dates[]="_s + day);
    const QString path = gamesPath(id) + query.join(u'&') + u"&per_page="_s + QString::number(perPage);

    // One page only: a scoreboard holds at most one page of games.
    const Result<QByteArray> body = co_await get(path);
    if (!body)
        co_return body.error();
    // A parse error on the page fails the whole call and leaves the cached scoreboard as it was.
    Result<GamesPage> page = readGames(id, *body, teams);
    if (!page)
        co_return page.error();

    const MarketDates::Formatter &eastern = MarketDates::easternFormatter();
    const QString today = eastern.string(now);
    std::vector<Game> games = std::move(page->games);
    // Only upcoming games are filtered. A Pre game whose New York date string sorts after today's
    // is dropped, while live and finished games dated tomorrow stay.
    std::erase_if(games, [&](const Game &game) {
        return game.state == GameState::Pre && eastern.string(game.date) > today;
    });
    const GameList scoreboard(std::move(games));
    // The cache is replaced only by a complete, successfully mapped answer.
    m_lastScoreboard.insert(id, scoreboard);
    co_return scoreboard;
}

QCoro::Task<Result<std::vector<Team>>> Balldontlie::teams(League league)
{
    // Tests the built-in team table rather than isSupported(); a league without built-in teams
    // goes to ESPN.
    const auto builtIn = Team::builtIn().constFind(league.id);
    if (builtIn == Team::builtIn().constEnd())
        co_return co_await m_espn.teams(std::move(league));
    std::vector<Team> teams = *builtIn;
    // A stable sort, so teams with equal display names keep their built-in order.
    std::stable_sort(teams.begin(), teams.end(), [](const Team &a, const Team &b) { return a.displayName < b.displayName; });
    co_return teams;
}

QCoro::Task<Result<std::vector<Game>>> Balldontlie::schedule(League league, QString teamId)
{
    if (!isSupported(league.id))
        co_return co_await m_espn.schedule(std::move(league), std::move(teamId));
    const QString id = league.id;
    const QString cacheKey = id + u':' + teamId;
    const QHash<QString, qint64> ids = Team::balldontlieIds().value(id);
    const auto balldontlieId = ids.constFind(teamId);
    // The budget is touched only for a team balldontlie knows. An unknown team or a spent budget
    // returns the cached "league:team" schedule, or an empty list when none is cached.
    if (balldontlieId == ids.constEnd() || !take(id))
        co_return m_schedules.value(cacheKey);

    const std::vector<Team> teams = Team::builtIn().value(id);
    const QString query = u"team_ids[]="_s + QString::number(*balldontlieId) + u"&seasons[]="_s
                        + QString::number(season(m_clock->now())) + u"&per_page="_s + QString::number(perPage);
    std::vector<Game> gathered;
    std::optional<qint64> cursor;
    // Reads the first page plus at most maxScheduleExtraPages more. If every page has a cursor,
    // pages 0, 1 and 2 are read and the loop stops at extraPages == 2: three pages for three
    // slots.
    for (int extraPages = 0;; ++extraPages) {
        QString path = gamesPath(id) + query;
        if (cursor)
            path += u"&cursor="_s + QString::number(*cursor);
        const Result<QByteArray> body = co_await get(std::move(path));
        // A failure drops the pages already read; the cache keeps the last whole answer.
        if (!body)
            co_return body.error();
        Result<GamesPage> page = readGames(id, *body, teams);
        if (!page)
            co_return page.error();
        std::move(page->games.begin(), page->games.end(), std::back_inserter(gathered));
        // Tested before take(), so the last allowed page, or a page without a next cursor, does
        // not spend a slot it would not use.
        if (!page->nextCursor || extraPages == maxScheduleExtraPages)
            break;
        cursor = page->nextCursor;
        // When the budget runs out partway, the pages gathered so far are cached and returned as
        // the answer.
        if (!take(id))
            break;
    }
    m_schedules.insert(cacheKey, gathered);
    co_return gathered;
}

QCoro::Task<std::vector<Game>> Balldontlie::details(std::vector<Game> games)
{
    QSet<QString> live;
    std::vector<Game> result;
    result.reserve(games.size());
    for (Game &game : games) {
        // Games other than live NFL games with a source id are passed on unchanged and keep their
        // order.
        if (game.leagueId != s_nfl || game.state != GameState::Live || !game.sourceId) {
            result.push_back(std::move(game));
            continue;
        }
        const QString sourceId = *game.sourceId;
        live.insert(sourceId);
        // Each live game's plays are fetched in turn, one awaited request series after another.
        co_await fetchNewPlays(sourceId);
        const std::vector<PlayDTO> plays = m_plays.value(sourceId).all;
        const auto handedOut = m_lastHandedOut.constFind(sourceId);
        // The id of the last play handed out for this game in an earlier call; absent the first
        // time. withPlays() gets it together with the full play list.
        const std::optional<QString> since =
            handedOut == m_lastHandedOut.constEnd() ? std::nullopt : std::optional<QString>(*handedOut);
        result.push_back(BalldontliePlays::withPlays(game, plays, since));
        // If no plays are stored yet, the previous handed-out id, if any, stays.
        if (!plays.empty())
            m_lastHandedOut.insert(sourceId, plays.back().id);
    }
    // Only games live in this call keep their plays; one that is live again starts afresh.
    m_plays.removeIf([&live](QHash<QString, PlayCache>::iterator entry) { return !live.contains(entry.key()); });
    m_lastHandedOut.removeIf([&live](QHash<QString, QString>::iterator entry) { return !live.contains(entry.key()); });
    co_return result;
}

QCoro::Task<> Balldontlie::fetchNewPlays(QString gameId)
{
    // Edits a copy and stores it once at the end. Every way out of the loop, including a rate
    // limit before the first page, keeps the plays and cursor gathered so far.
    PlayCache copy = m_plays.value(gameId);
    // The id goes into the query: only as a decimal integer written here.
    bool isNumber = false;
    // A non-numeric id skips the loop entirely, and the cached entry is stored back as it was.
    const qint64 number = gameId.toLongLong(&isNumber);
    // Each page costs one NFL slot; the NFL budget is shared with scoreboard and schedule
    // requests.
    for (int pages = 0; isNumber;) {
        if (!take(s_nfl)) {
            Log::notice("balldontlie plays %{public}s: rate limit, using %ld cached plays", gameId,
                        static_cast<qint64>(copy.all.size()));
            break;
        }
        QString path = u"nfl/v1/plays?game_id="_s + QString::number(number) + u"&per_page="_s + QString::number(perPage);
        if (copy.cursor)
            path += u"&cursor="_s + QString::number(*copy.cursor);
        // A failed request was logged by get() when it had a status; the stored plays serve.
        const Result<QByteArray> body = co_await get(std::move(path));
        if (!body)
            break;
        const Result<std::optional<Page<PlayDTO>>> page = BalldontlieParser::plays(*body);
        if (!page || !page->has_value())
            break;
        const std::vector<PlayDTO> &data = (*page)->data;
        // Plays already stored are skipped by id. A page re-read from the same cursor therefore
        // adds only the plays that are new since the last read.
        QSet<QString> known;
        for (const PlayDTO &play : copy.all)
            known.insert(play.id);
        for (const PlayDTO &play : data) {
            if (!known.contains(play.id))
                copy.all.push_back(play);
        }
        const std::optional<qint64> next = (*page)->nextCursor();
        // Without a next cursor the previous one stays, so the next call re-reads that last page
        // and the id check drops what is known.
        if (!next)
            break;
        copy.cursor = next;
        // A short page marks the current end, and the stored cursor lets the next call resume
        // there. At 100 per page and 5 pages, one call reads at most 500 plays.
        if (data.size() < static_cast<size_t>(perPage) || ++pages == maxPlayPages)
            break;
    }
    m_plays.insert(gameId, std::move(copy));
}

std::array<QString, 3> Balldontlie::scoreboardDays(const QDateTime &now)
{
    // Fixed spans, not calendar days: around a clock change a day may be skipped or doubled.
    const MarketDates::Formatter &eastern = MarketDates::easternFormatter();
    // Returns now minus 86,400 s, now, and now plus 86,400 s, each formatted as a New York date.
    return {eastern.string(now.addSecs(-secondsPerDay)), eastern.string(now), eastern.string(now.addSecs(secondsPerDay))};
}

int Balldontlie::season(const QDateTime &now)
{
    const QDate day = now.toTimeZone(newYork()).date();
    // Month 8 or later of year Y gives Y; months 1 to 7 of year Y give Y - 1.
    return day.month() > 7 ? day.year() : day.year() - 1;
}

std::optional<QString> Balldontlie::storedKey()
{
    // The same lookup, against the system keychain.
    return storedKey(Keychain::system());
}

std::optional<QString> Balldontlie::storedKey(const Keychain &keychain)
{
    // A line break would end the "Authorization" header and begin headers of its own.
    const auto withoutLineBreak = [](QString key) -> std::optional<QString> {
        if (key.contains(u'\r') || key.contains(u'\n'))
            return std::nullopt;
        return key;
    };
    const QString fromEnvironment = qEnvironmentVariable("BALLDONTLIE_API_KEY");
    // An empty environment value falls through to the keychain. A non-empty one is used untrimmed.
    if (!fromEnvironment.isEmpty())
        return withoutLineBreak(fromEnvironment);
    const std::optional<QByteArray> data =
        keychain.genericPassword(QLatin1StringView(Bundle::identifier) + u".balldontlie"_s, u"api-key"_s);
    if (!data)
        return std::nullopt;
    // Bytes that are not valid UTF-8 give no key rather than a key with replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*data);
    if (utf8.hasError())
        return std::nullopt;
    // Trimmed before the line-break check, so a key stored with a trailing newline still passes,
    // without that newline.
    return withoutLineBreak(text.trimmed());
}
