#pragma once

#include "feeds/balldontlieparser.h"
#include "feeds/espnfeed.h"
#include "feeds/ratelimiter.h"
#include "model/scoressource.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <array>
#include <map>
#include <optional>
#include <vector>

class Keychain;

/**
 * The scores feed for NFL and NBA over the balldontlie API ("nfl/v1/games", "v1/games",
 * "nfl/v1/plays") or a private server with the same paths; every other league goes to an
 * ESPN feed it owns. Each request first takes a slot from its league's per-minute budget;
 * with the budget spent, scoreboards and schedules come from the last answers. Live NFL
 * games get possession, clock and last play from the play-by-play in details().
 *
 * The API key travels only in the "Authorization" header to `base`; it is never logged
 * nor put into a URL or an error.
 */
class Balldontlie final : public ScoresSource
{
public:
    /** The leagues the feed serves itself. */
    static constexpr std::array<QStringView, 2> supported = {u"nfl", u"nba"};

    /** QUENZO_BALLDONTLIE_ROOT when set and not empty, else the public API's root. */
    [[nodiscard]] static QString publicRoot();

    /**
     * `base` gets a final "/" when it has none. `requestsPerMinute` gives the budget of
     * "nfl" and "nba" (other keys are ignored): 5 when missing, at least 1. The clock must
     * outlive the feed; `espnRoot` is the root of the owned ESPN feed.
     */
    Balldontlie(QString base, std::optional<QString> apiKey, const QHash<QString, qint64> &requestsPerMinute,
                const Clock &clock = Clock::system(), QUrl espnRoot = EspnFeed::defaultRoot());
    ~Balldontlie() override;
    Q_DISABLE_COPY_MOVE(Balldontlie)

    /**
     * NFL/NBA: yesterday, today and tomorrow in New York, one page of up to 100 games,
     * without upcoming games of later days. With the budget spent: the last scoreboard.
     */
    QCoro::Task<Result<GameList>> scoreboard(League league) override;
    /** NFL/NBA: the built-in teams by display name, without a request. */
    QCoro::Task<Result<std::vector<Team>>> teams(League league) override;
    /**
     * NFL/NBA: the team's games of the current season, up to three pages, each after its
     * own slot. Without a slot for the first page, or for a team balldontlie does not know:
     * the last schedule of that team.
     */
    QCoro::Task<Result<std::vector<Game>>> schedule(League league, QString teamId) override;
    /**
     * Live NFL games from this feed are updated from their play-by-play, read page by page
     * and kept while the game is live; every other game passes unchanged.
     */
    QCoro::Task<std::vector<Game>> details(std::vector<Game> games) override;

    const QString &base() const { return m_base; }
    /** The budget of a supported league; nullptr for any other id. */
    const RateLimiter *limiter(QStringView leagueId) const;

    /** The three New York days around `now`: offsets of -1, 0 and +1 times 86,400 s. */
    [[nodiscard]] static std::array<QString, 3> scoreboardDays(const QDateTime &now);
    /** The season year in New York: the year from August on, else the year before. */
    [[nodiscard]] static int season(const QDateTime &now);

    /**
     * The API key: BALLDONTLIE_API_KEY when set and not empty (unchanged), else the
     * keychain's generic password "<bundle id>.balldontlie" / "api-key" as UTF-8 with
     * surrounding white space removed; absent when neither gives one, and when the key
     * found holds a carriage return or a line feed.
     */
    [[nodiscard]] static std::optional<QString> storedKey();
    [[nodiscard]] static std::optional<QString> storedKey(const Keychain &keychain);

private:
    struct PlayCache
    {
        std::vector<BalldontlieParser::PlayDTO> all;
        std::optional<qint64> cursor;
    };

    /** Takes a slot of the league's budget; false when spent or for a league without one. */
    bool take(const QString &leagueId);
    /** GET base + `path`: the body of a 200 answer; any other status is logged with `path`. */
    QCoro::Task<Result<QByteArray>> get(QString path);
    /** Reads the game's new plays into its cache entry, within the NFL budget. */
    QCoro::Task<> fetchNewPlays(QString gameId);

    QString m_base;
    std::optional<QString> m_apiKey;
    const Clock *m_clock;
    EspnFeed m_espn;
    std::map<QString, RateLimiter> m_limiters;
    QHash<QString, std::vector<Game>> m_schedules;
    QHash<QString, GameList> m_lastScoreboard;
    QHash<QString, PlayCache> m_plays;
    QHash<QString, QString> m_lastHandedOut;
};
