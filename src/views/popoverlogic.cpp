/*
 * Turns model state into the plain values the popover shows: which screen fills it, elapsed-time
 * texts, the muted-bell tooltip, the connection banner and the split of games into sections. Every
 * function takes the current time and flags as arguments and reads no other state, so each result
 * depends only on its inputs.
 */
#include "popoverlogic.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace PopoverLogic {

// The order of checks sets priority. An open picker wins over everything. Settings reached from
// the picker win over the nothing-followed rule. Only then does following nothing force the
// picker, so settings opened from the scores cannot show while nothing is followed.
Screen screen(bool picking, bool settings, bool followsTeams, bool followsLeagues, bool settingsFromPicker)
{
    if (picking)
        return Screen::TeamPicker;
    if (settingsFromPicker)
        return Screen::Settings;
    if (!followsTeams && !followsLeagues)
        return Screen::TeamPicker;
    if (settings)
        return Screen::Settings;
    return Screen::Scores;
}

QString elapsed(const QDateTime &since, const QDateTime &now)
{
    // Clamped at zero, so a `since` later than `now` reads "0 sec". Each unit truncates: 5400
    // seconds gives "1 hr", and 172800 gives "2 days".
    const qint64 seconds = std::max<qint64>(0, since.secsTo(now));
    constexpr qint64 minute = 60;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    if (seconds < minute)
        return QString::number(seconds) + u" sec"_s;
    if (seconds < hour)
        return QString::number(seconds / minute) + u" min"_s;
    if (seconds < day)
        return QString::number(seconds / hour) + u" hr"_s;
    const qint64 days = seconds / day;
    return QString::number(days) + (days == 1 ? u" day"_s : u" days"_s);
}

QString ago(const QDateTime &since, const QDateTime &now)
{
    return elapsed(since, now) + u" ago"_s;
}

std::optional<QString> mutedBellTooltip(const Presence::State &presence, bool alertsDuringCalls)
{
    // The same muting test the model applies to alerts.
    if (!(presence.microphone || presence.mirroring) || alertsDuringCalls)
        return std::nullopt;
    return u"Alerts paused while you're on a call or presenting ("_s + presence.reasons()
           + u"). Turn off \u201CHold during calls\u201D in Settings (\u2699) to allow them."_s;
}

std::optional<Banner> banner(bool isOffline, int failureStreak, const std::optional<QDateTime> &lastSuccess,
                             const QDateTime &now, bool transportUnavailable)
{
    // A single failed poll shows nothing. The banner appears from the second failure in a row, or
    // at once when offline, and offline takes precedence over the failure cases.
    if (!isOffline && failureStreak < 2)
        return std::nullopt;
    if (isOffline) {
        return Banner{u"wifi.slash"_s,
                      lastSuccess ? u"Offline \u00B7 scores from "_s + ago(*lastSuccess, now)
                                  : u"Offline \u00B7 waiting for a connection"_s,
                      false};
    }
    // No retry brings back a library that is not there.
    if (transportUnavailable)
        return Banner{u"exclamationmark.triangle.fill"_s,
                      u"Can't load the network library (libcurl) \u00B7 reinstall Quenzo"_s, false};
    // Only this case offers Retry; without a last success it says it is retrying instead of giving
    // an age.
    return Banner{u"exclamationmark.icloud"_s,
                  lastSuccess ? u"Can't reach the scores server \u00B7 scores from "_s + ago(*lastSuccess, now)
                              : u"Can't reach the scores server \u00B7 retrying"_s,
                  true};
}

QString emptyText()
{
    return u"No games today for your teams."_s;
}

GameList gameList(const std::vector<Game> &games, const std::vector<Game> &upcoming, bool polled)
{
    GameList list;
    QSet<QString> today;
    today.reserve(qsizetype(games.size()));
    for (const Game &game : games) {
        today.insert(game.id);
        switch (game.state) {
        case GameState::Live:
            list.live.push_back(game);
            break;
        case GameState::Pre:
            list.today.push_back(game);
            break;
        case GameState::Post:
            list.finals.push_back(game);
            break;
        }
    }
    // Depends on `games` alone, so the empty text can show while comingUp still has games.
    // Upcoming games whose id is already among today's are left out of comingUp.
    list.showsEmptyText = games.empty() && polled;
    for (const Game &game : upcoming) {
        if (!today.contains(game.id))
            list.comingUp.push_back(game);
    }
    return list;
}

QString liveTitle()
{
    return u"Live"_s.toUpper();
}

QString todayTitle()
{
    return u"Today"_s.toUpper();
}

QString finalTitle()
{
    return u"Final"_s.toUpper();
}

QString comingUpTitle()
{
    return u"Coming up"_s.toUpper();
}

} // namespace PopoverLogic
