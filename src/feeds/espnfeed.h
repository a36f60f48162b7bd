#pragma once

#include "model/scoressource.h"
#include "platform/responsememo.h"
#include "platform/urlsession.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <vector>

/**
 * The default scores feed: ESPN's public site API (scoreboard, team list and team
 * schedule of a league under "<root><league path>/"). It sends no key and no headers of
 * its own through a session of its own and logs nothing; its callers log. It keeps the
 * last body of each request with what it decoded, so an unchanged body is not decoded
 * again: an unchanged scoreboard hands out the very games it decoded last time.
 */
class EspnFeed final : public ScoresSource
{
public:
    /** QUENZO_ESPN_ROOT when set and not empty, else the public service's root. */
    [[nodiscard]] static QUrl defaultRoot();

    /** `root` ends in "/apis/site/v2/sports/" on the real service; league paths follow it. */
    explicit EspnFeed(QUrl root = defaultRoot(), std::chrono::milliseconds timeout = UrlSession::defaultTimeout,
                      std::chrono::milliseconds deadline = UrlSession::defaultDeadline);
    ~EspnFeed() override;
    Q_DISABLE_COPY_MOVE(EspnFeed)

    /** "<path>/scoreboard", with "?" and the league's query when it has one; no date. */
    QCoro::Task<Result<GameList>> scoreboard(League league) override;
    /** "<path>/teams?limit=1000". */
    QCoro::Task<Result<std::vector<Team>>> teams(League league) override;
    /**
     * "<path>/teams/<team id>/schedule". The team id is percent-encoded as one path
     * segment; an id that cannot be one ("", ".", "..") fails with BadUrl and no request.
     */
    QCoro::Task<Result<std::vector<Game>>> schedule(League league, QString teamId) override;
    /** The games unchanged: scoreboard events already carry the situation and last play. */
    QCoro::Task<std::vector<Game>> details(std::vector<Game> games) override;

    const QUrl &root() const { return m_root; }

private:
    /** GET root + `path`; BadUrl when the text is no web address, BadServerResponse unless 200. */
    QCoro::Task<Result<QByteArray>> get(QString path);
    /** The games of the events at root + `path`, mapped into the league. */
    QCoro::Task<Result<GameList>> games(QString leagueId, QString path);

    struct Memos
    {
        ResponseMemo<std::vector<Game>> games;
        ResponseMemo<std::vector<Team>> teams;
    };

    QUrl m_root;
    UrlSession m_session;
    /** Shared with the requests in flight, which may end after the feed. */
    std::shared_ptr<Memos> m_memos = std::make_shared<Memos>();
};
