#pragma once

#include "model/game.h"
#include "model/league.h"
#include "model/odds.h"
#include "model/team.h"
#include "platform/clock.h"
#include "services/modelsettings.h"
#include "services/presence.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class NetworkPath;
class OddsSource;
class ScoresSource;
class SleepEvents;
class UserDefaults;

/** What the engine needs of the machine; each piece left empty takes the real one. */
struct ModelPlatform
{
    /** Sleep and wake; none: the machine's own, built by start(). */
    SleepEvents *sleep = nullptr;
    /** The network path; none: the machine's own, built by start(). */
    NetworkPath *network = nullptr;
    /**
     * Measures the presence state; empty: the microphone check alone (the application
     * supplies both checks, mirroring over its own display connection).
     */
    std::function<Presence::State()> presence;
    /** The pause after each tick; empty: one second on a precise timer. */
    std::function<QCoro::Task<>()> pause;
};

/**
 * The application's state: followed teams and leagues, settings, games, odds and alerts.
 * Lives on the main thread.
 *
 * Every tracked property announces a change only when the new value differs from the old
 * by its type's equality (a not-a-number double always differs), while its change step
 * (saving, forcing a poll) runs on every write, also one that repeats the old value.
 */
class ScoreModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoreModel)

public:
    using SourceSet = ModelSettings::SourceSet;
    /** Win odds per game id, one entry per enabled source in source order. */
    using OddsMap = QHash<QString, std::vector<Odds>>;

    /** The current alert. */
    struct Highlight
    {
        QString gameId;
        /** The scoring team, the team that gained the ball, or the leader. */
        std::optional<QString> teamId;
        /** "TD", "GOAL", "HALF", ...; absent for a plain score alert. */
        std::optional<QString> label;
        QDateTime start;
        /**
         * Which raise made it, counted by the model from 1. Two raises are two alerts, each
         * announced and logged, even when they agree in all else: a pick-six raised twice in
         * one millisecond.
         */
        quint64 serial = 0;

        bool operator==(const Highlight &) const = default;
    };

    using Platform = ModelPlatform;

    Q_PROPERTY(double livePoll READ livePoll WRITE setLivePoll NOTIFY livePollChanged)
    Q_PROPERTY(double soonPoll READ soonPoll WRITE setSoonPoll NOTIFY soonPollChanged)
    Q_PROPERTY(double idlePoll READ idlePoll WRITE setIdlePoll NOTIFY idlePollChanged)
    Q_PROPERTY(double rotateEvery READ rotateEvery WRITE setRotateEvery NOTIFY rotateEveryChanged)
    Q_PROPERTY(double highlightHold READ highlightHold WRITE setHighlightHold NOTIFY highlightHoldChanged)
    Q_PROPERTY(std::vector<FollowedTeam> followed READ followed WRITE setFollowed NOTIFY followedChanged)
    Q_PROPERTY(QStringList followedLeagues READ followedLeagues WRITE setFollowedLeagues NOTIFY followedLeaguesChanged)
    Q_PROPERTY(bool alertsDuringCalls READ alertsDuringCalls WRITE setAlertsDuringCalls NOTIFY alertsDuringCallsChanged)
    Q_PROPERTY(bool alertScores READ alertScores WRITE setAlertScores NOTIFY alertScoresChanged)
    Q_PROPERTY(bool alertTurnovers READ alertTurnovers WRITE setAlertTurnovers NOTIFY alertTurnoversChanged)
    Q_PROPERTY(bool alertBreaks READ alertBreaks WRITE setAlertBreaks NOTIFY alertBreaksChanged)
    Q_PROPERTY(bool showPill READ showPill WRITE setShowPill NOTIFY showPillChanged)
    Q_PROPERTY(ScoreModel::SourceSet oddsEnabled READ oddsEnabled WRITE setOddsEnabled NOTIFY oddsEnabledChanged)
    Q_PROPERTY(Presence::State presence READ presence WRITE setPresence NOTIFY presenceChanged)
    Q_PROPERTY(bool checksPresence READ checksPresence WRITE setChecksPresence NOTIFY checksPresenceChanged)
    Q_PROPERTY(std::vector<Game> games READ games WRITE setGames NOTIFY gamesChanged)
    Q_PROPERTY(std::vector<Game> upcoming READ upcoming WRITE setUpcoming NOTIFY upcomingChanged)
    Q_PROPERTY(ScoreModel::OddsMap odds READ odds WRITE setOdds NOTIFY oddsChanged)
    Q_PROPERTY(std::optional<QDateTime> lastUpdated READ lastUpdated WRITE setLastUpdated NOTIFY lastUpdatedChanged)
    Q_PROPERTY(std::optional<QString> error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool isOffline READ isOffline WRITE setOffline NOTIFY isOfflineChanged)
    Q_PROPERTY(int failureStreak READ failureStreak WRITE setFailureStreak NOTIFY failureStreakChanged)
    Q_PROPERTY(std::optional<QDateTime> lastSuccess READ lastSuccess WRITE setLastSuccess NOTIFY lastSuccessChanged)
    Q_PROPERTY(bool transportUnavailable READ isTransportUnavailable WRITE setTransportUnavailable NOTIFY transportUnavailableChanged)
    Q_PROPERTY(std::optional<Game> current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(std::optional<ScoreModel::Highlight> highlight READ highlight WRITE setHighlight NOTIFY highlightChanged)
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY nowChanged)

    /**
     * Loads the settings and followed lists from `defaults` (none: nothing is read or
     * written). A given `followed` list replaces the stored one. Only a stored
     * "rotateEvery" is written back at once; nothing else starts or is written.
     */
    ScoreModel(ScoresSource &source, std::vector<OddsSource *> oddsSources, UserDefaults *defaults,
               std::optional<std::vector<FollowedTeam>> followed, const Clock &clock = Clock::system(),
               Platform platform = {}, QObject *parent = nullptr);
    ~ScoreModel() override;

    double livePoll() const { return m_livePoll; }
    void setLivePoll(double seconds);
    double soonPoll() const { return m_soonPoll; }
    void setSoonPoll(double seconds);
    double idlePoll() const { return m_idlePoll; }
    void setIdlePoll(double seconds);
    double rotateEvery() const { return m_rotateEvery; }
    void setRotateEvery(double seconds);
    double highlightHold() const { return m_highlightHold; }
    void setHighlightHold(double seconds);

    /** In the order they were followed. */
    const std::vector<FollowedTeam> &followed() const { return m_followed; }
    void setFollowed(std::vector<FollowedTeam> followed);
    /** League ids followed whole, in the order they were followed. */
    const QStringList &followedLeagues() const { return m_followedLeagues; }
    void setFollowedLeagues(QStringList leagueIds);

    bool alertsDuringCalls() const { return m_alertsDuringCalls; }
    void setAlertsDuringCalls(bool on);
    bool alertScores() const { return m_alertScores; }
    void setAlertScores(bool on);
    bool alertTurnovers() const { return m_alertTurnovers; }
    void setAlertTurnovers(bool on);
    bool alertBreaks() const { return m_alertBreaks; }
    void setAlertBreaks(bool on);
    bool showPill() const { return m_showPill; }
    void setShowPill(bool on);
    const SourceSet &oddsEnabled() const { return m_oddsEnabled; }
    void setOddsEnabled(SourceSet sources);

    const Presence::State &presence() const { return m_presence; }
    void setPresence(Presence::State presence);
    bool checksPresence() const { return m_checksPresence; }
    void setChecksPresence(bool on);

    const std::vector<Game> &games() const { return m_games; }
    void setGames(std::vector<Game> games);
    /** The next game of each followed team, by date. */
    const std::vector<Game> &upcoming() const { return m_upcoming; }
    void setUpcoming(std::vector<Game> games);
    const OddsMap &odds() const { return m_odds; }
    void setOdds(OddsMap odds);

    const std::optional<QDateTime> &lastUpdated() const { return m_lastUpdated; }
    void setLastUpdated(std::optional<QDateTime> time);
    const std::optional<QString> &error() const { return m_error; }
    void setError(std::optional<QString> text);
    bool isOffline() const { return m_isOffline; }
    void setOffline(bool offline);
    int failureStreak() const { return m_failureStreak; }
    void setFailureStreak(int polls);
    const std::optional<QDateTime> &lastSuccess() const { return m_lastSuccess; }
    void setLastSuccess(std::optional<QDateTime> time);
    /**
     * Whether the last poll's requests could not go out because the network library could
     * not be loaded: no retry helps until the app is installed again.
     */
    bool isTransportUnavailable() const { return m_transportUnavailable; }
    void setTransportUnavailable(bool unavailable);

    /** The game shown in the status item. */
    const std::optional<Game> &current() const { return m_current; }
    void setCurrent(std::optional<Game> game);
    const std::optional<Highlight> &highlight() const { return m_highlight; }
    void setHighlight(std::optional<Highlight> highlight);
    /** The time of the current loop tick. */
    const QDateTime &now() const { return m_now; }
    void setNow(QDateTime now);

    /** When the next poll is due; the distant past polls at the next tick. */
    const QDateTime &nextPollAt() const { return m_nextPollAt; }
    void setNextPollAt(QDateTime time) { m_nextPollAt = std::move(time); }
    /** When the next schedule refresh is due. */
    const QDateTime &nextScheduleAt() const { return m_nextScheduleAt; }
    void setNextScheduleAt(QDateTime time) { m_nextScheduleAt = std::move(time); }

    /**
     * The league's teams for the picker. A non-empty list is kept for the life of the
     * model; a failure or an empty list is asked for again next time. Never fails.
     */
    QCoro::Task<std::vector<Team>> teams(League league);
    /** Whether this team of this league is followed; only the ids count. */
    [[nodiscard]] bool isFollowing(const Team &team, const League &league) const;
    /** Follows the whole league, or stops following it. */
    void toggle(const League &league);
    /** Follows the team at the end of the list, or stops following it. */
    void toggle(const Team &team, const League &league);

    /**
     * Starts the engine once: sleep and wake, the network path, and the loop that runs a
     * tick, pauses, and runs the next for the life of the model. Later calls do nothing.
     */
    void start();
    /**
     * One pass of the loop: stamps `now`, refreshes the presence and, unless asleep, polls
     * and refreshes the schedule when due and chooses the current game. start() runs it
     * once a second; tests and benchmarks call it directly.
     */
    QCoro::Task<> tick();
    /** One poll of every followed league, ending with the odds refresh. Never fails. */
    QCoro::Task<> poll();

    /** The odds series of one game as drawn by the chart, keyed by source. */
    using OddsHistory = std::map<Odds::Source, std::vector<OddsPoint>>;
    /**
     * The game's price histories from every enabled feed, each ascending with at least two
     * points. A history fetched less than a minute ago is answered from memory. Never fails.
     */
    QCoro::Task<OddsHistory> oddsHistory(Game game);

    /** Whether the highlight still shows: within its hold of tick time and not muted. */
    [[nodiscard]] bool isHighlighting() const;
    /** The games that take turns in the status item. */
    [[nodiscard]] std::vector<Game> rotation() const;

Q_SIGNALS:
    void livePollChanged();
    void soonPollChanged();
    void idlePollChanged();
    void rotateEveryChanged();
    void highlightHoldChanged();
    void followedChanged();
    void followedLeaguesChanged();
    void alertsDuringCallsChanged();
    void alertScoresChanged();
    void alertTurnoversChanged();
    void alertBreaksChanged();
    void showPillChanged();
    void oddsEnabledChanged();
    void presenceChanged();
    void checksPresenceChanged();
    void gamesChanged();
    void upcomingChanged();
    void oddsChanged();
    void lastUpdatedChanged();
    void errorChanged();
    void isOfflineChanged();
    void failureStreakChanged();
    void lastSuccessChanged();
    void transportUnavailableChanged();
    void currentChanged();
    void highlightChanged();
    void nowChanged();

private:
    /** The detection memory of a game's last touchdown-sized score. */
    struct Touchdown
    {
        QString teamId;
        QDateTime at;
    };

    /** One game's odds histories and when they were fetched. */
    struct CachedHistory
    {
        QDateTime at;
        OddsHistory series;
    };

    /**
     * Stores a tracked property: runs its change step on every write and announces the
     * change only when the value differs.
     */
    template<typename T, typename Step>
    void write(T &member, T value, void (ScoreModel::*changed)(), Step step);
    template<typename T>
    void write(T &member, T value, void (ScoreModel::*changed)())
    {
        write(member, std::move(value), changed, [] { });
    }

    // The loop, the poll and the schedule (scoremodelpolling.cpp).
    QCoro::Task<> loop();
    QCoro::Task<> pause();
    QCoro::Task<> refreshUpcoming();
    void updatePresence();
    void observeSleep();
    void observeNetwork();
    void networkPathUpdated(bool satisfied);
    [[nodiscard]] double pollInterval() const;
    /** Puts the games in display order, in place. */
    void sort(std::vector<Game> &games) const;
    /** Stores the games of a poll, keeping the room of the list they replace. */
    void replaceGames(std::vector<Game> &games);

    // Alerts and the current game (scoremodeldetection.cpp).
    [[nodiscard]] bool involvesFollowedTeam(const Game &game) const;
    void detectEvents(const std::vector<Game> &games);
    void detectBreaks(const Game &game);
    /** The label of a break after `ended` periods; none for a count below one. */
    [[nodiscard]] static std::optional<QString> breakLabel(int ended, bool college);
    void raise(Highlight highlight);
    [[nodiscard]] bool isMuted() const;
    void advanceDisplay();

    // Odds (scoremodelodds.cpp).
    QCoro::Task<> refreshOdds();

    void followedStep();
    void followedLeaguesStep();
    void oddsEnabledStep();
    void storeFlag(ModelSettings::Flag flag, bool value);
    void highlightStep(const std::optional<Highlight> &previous);
    /** The line of an alert that became the highlight. */
    void logAlert(const Highlight &highlight);
    /** Writes both followed lists to the store. */
    void save();

    ScoresSource &m_source;
    const std::vector<OddsSource *> m_oddsSources;
    UserDefaults *const m_defaults;
    const Clock &m_clock;
    Platform m_platform;

    double m_livePoll = 15;
    double m_soonPoll = 30;
    double m_idlePoll = 300;
    double m_rotateEvery = ModelSettings::rotateEveryDefault;
    double m_highlightHold = 30;
    std::vector<FollowedTeam> m_followed;
    QStringList m_followedLeagues;
    // Loaded at construction; their defaults live in ModelSettings::flagKeys.
    bool m_alertsDuringCalls;
    bool m_alertScores;
    bool m_alertTurnovers;
    bool m_alertBreaks;
    bool m_showPill;
    SourceSet m_oddsEnabled;
    Presence::State m_presence;
    bool m_checksPresence = true;
    std::vector<Game> m_games;
    std::vector<Game> m_upcoming;
    OddsMap m_odds;
    std::optional<QDateTime> m_lastUpdated;
    std::optional<QString> m_error;
    bool m_isOffline = false;
    int m_failureStreak = 0;
    std::optional<QDateTime> m_lastSuccess;
    bool m_transportUnavailable = false;
    std::optional<Game> m_current;
    std::optional<Highlight> m_highlight;
    QDateTime m_now;

    // Untracked: caches, detection memory and the loop's bookkeeping.
    QHash<QString, std::vector<Team>> m_teamCache;
    /** Per game id, the (away, home) scores of the last poll that knew both. */
    QHash<QString, std::pair<qint64, qint64>> m_lastScores;
    QHash<QString, QString> m_lastPlayIds;
    QHash<QString, int> m_periodsEnded;
    QHash<QString, Touchdown> m_lastTouchdown;
    QHash<QString, CachedHistory> m_historyCache;
    /** The room of the list of games before the current one, for the next poll. */
    std::vector<Game> m_spareGames;
    QDateTime m_nextPollAt;
    QDateTime m_nextScheduleAt;
    QDateTime m_lastRotateAt;
    qint64 m_rotationCursor = 0;
    /** The serial of the last highlight raised. */
    quint64 m_raised = 0;
    bool m_started = false;
    bool m_asleep = false;
    bool m_polling = false;
};

template<typename T, typename Step>
void ScoreModel::write(T &member, T value, void (ScoreModel::*changed)(), Step step)
{
    // Plain == gives every type's equality, including "not-a-number never equals".
    const bool differs = !(member == value);
    member = std::move(value);
    step();
    if (differs)
        Q_EMIT(this->*changed)();
}
