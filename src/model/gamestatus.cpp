// The presentation and detection rules of a game: status texts, crunch time, turnovers.

#include "game.h"

#include "model/league.h"
#include "platform/clock.h"
#include "platform/clockformatter.h"

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by every status text; replaced on locale changes. Main thread only.
std::unique_ptr<ClockFormatter> s_timeFormatter;
// Both formatters are built lazily with the system locale on first use, unless
// resetClockFormatters has already installed them.
std::unique_ptr<ClockFormatter> s_dayTimeFormatter;

// Its locale also decides how mentionsHalftime matches text.
const ClockFormatter &timeFormatter()
{
    if (!s_timeFormatter)
        s_timeFormatter = std::make_unique<ClockFormatter>(u"jmm"_s, QLocale::system());
    return *s_timeFormatter;
}

const ClockFormatter &dayTimeFormatter()
{
    if (!s_dayTimeFormatter)
        s_dayTimeFormatter = std::make_unique<ClockFormatter>(u"EEEjmm"_s, QLocale::system());
    return *s_dayTimeFormatter;
}

// Splits a live detail into clock and period, as in "5:32 - 3rd".
const QString s_detailSeparator = u" - "_s;

/** The label of period n (n >= 1); no league means plain numbers. */
QString periodLabel(int n, const League *league)
{
    const QString number = QString::number(n);
    if (!league)
        return number;
    // For example, football period 6 gives "2OT", college basketball period 3 gives "OT", and
    // hockey period 5 or later gives "SO".
    switch (league->kind) {
    case League::Kind::Football:
    case League::Kind::Basketball:
        if (n <= 4)
            return u'Q' + number;
        return n == 5 ? u"OT"_s : QString::number(n - 4) + u"OT"_s;
    case League::Kind::CollegeBasketball:
        if (n <= 2)
            return u'H' + number;
        return n == 3 ? u"OT"_s : QString::number(n - 2) + u"OT"_s;
    case League::Kind::Hockey:
        if (n <= 3)
            return u'P' + number;
        return n == 4 ? u"OT"_s : u"SO"_s;
    case League::Kind::Baseball:
    case League::Kind::Soccer:
        return number;
    }
    // Only reached for a kind outside the enum.
    return number;
}

bool mentionsHalftime(const QString &detail)
{
    // Case-insensitive under the user's locale. Only Turkic locales fold "I" differently
    // from Unicode's default folding, so only they pay for the locale's own lower-casing.
    const QLocale &locale = timeFormatter().locale();
    const QLocale::Language language = locale.language();
    if (language != QLocale::Turkish && language != QLocale::Azerbaijani)
        return detail.contains(u"halftime"_s, Qt::CaseInsensitive);
    return locale.toLower(detail).contains(locale.toLower(u"halftime"_s));
}

// A game is in crunch time when its period is at least minimumPeriod and its margin is at most
// maximumMargin.
struct Threshold
{
    int minimumPeriod;
    qint64 maximumMargin;
};

Threshold crunchThreshold(League::Kind kind)
{
    switch (kind) {
    case League::Kind::Football:
    case League::Kind::Basketball:
        return {4, 8};
    case League::Kind::CollegeBasketball:
        return {2, 8};
    case League::Kind::Hockey:
        return {3, 1};
    case League::Kind::Baseball:
        return {7, 2};
    case League::Kind::Soccer:
        return {2, 1};
    }
    // A kind not listed counts from any period, but only while the score is tied.
    return {0, 0};
}

} // namespace

// Replaces both formatters, so later status texts and halftime checks use the new locale.
void Game::resetClockFormatters(const QLocale &locale)
{
    s_timeFormatter = std::make_unique<ClockFormatter>(u"jmm"_s, locale);
    s_dayTimeFormatter = std::make_unique<ClockFormatter>(u"EEEjmm"_s, locale);
}

// Uses the system clock's "now" to decide whether the start time falls on the same day.
QString Game::compactStatus() const
{
    return compactStatus(Clock::system().now());
}

QString Game::compactStatus(const QDateTime &now) const
{
    // A pre-game status shows only the time on the same day and the weekday plus time otherwise. A
    // live detail with exactly two pieces is swapped, so "5:32 - 3rd" becomes "3rd 5:32". A final
    // detail shortens "Final/OT" to "F/OT".
    switch (state) {
    case GameState::Pre:
        if (timeFormatter().isSameDay(date, now))
            return timeFormatter().format(date);
        return dayTimeFormatter().format(date);
    case GameState::Live: {
        const QStringList pieces = shortDetail.split(s_detailSeparator);
        if (pieces.size() == 2)
            return pieces.at(1) + u' ' + pieces.at(0);
        return shortDetail;
    }
    case GameState::Post:
        return QString(shortDetail).replace(u"Final/"_s, u"F/"_s);
    }
    return shortDetail;
}

QString Game::menuBarStatus() const
{
    return menuBarStatus(Clock::system().now());
}

QString Game::menuBarStatus(const QDateTime &now) const
{
    switch (state) {
    case GameState::Pre:
        // The special space character becomes a plain space first, so that " PM" can match; "7:30
        // PM" becomes "7:30p".
        return compactStatus(now).replace(QChar(0x202F), u' ').replace(u" AM"_s, u"a"_s).replace(u" PM"_s, u"p"_s);
    case GameState::Post:
        return QString(shortDetail).replace(u"Final"_s, u"F"_s);
    case GameState::Live:
        break;
    }

    const League *league = League::byId(leagueId);
    const bool isBaseball = league && league->kind == League::Kind::Baseball;
    const bool isSoccer = league && league->kind == League::Kind::Soccer;

    // With a separator and a known period, outside baseball and soccer, the league's period label
    // comes before the clock: football "5:32 - 3rd" with period 3 gives "Q3 5:32".
    const qsizetype separator = shortDetail.indexOf(s_detailSeparator);
    if (separator >= 0 && period > 0 && !isBaseball && !isSoccer)
        return periodLabel(period, league) + u' ' + shortDetail.left(separator);
    // Checked only after the separator case, so a detail that also has a clock keeps its clock.
    if (mentionsHalftime(shortDetail))
        return u"Half"_s;
    // "End of 3rd" in football period 3 gives "End Q3"; soccer keeps the plain number.
    if (shortDetail.startsWith(u"End of "_s) && period > 0 && !isBaseball)
        return u"End "_s + periodLabel(period, league);
    if (!isBaseball)
        return compactStatus(now);

    // For baseball, the detail's prefix picks a marker character or word, followed by the inning
    // number, or by nothing when the period is unknown.
    const QString inning = period >= 1 ? QString::number(period) : QString();
    if (shortDetail.startsWith(u"Top"_s))
        return QChar(0x25B2) + inning;
    if (shortDetail.startsWith(u"Bot"_s))
        return QChar(0x25BC) + inning;
    if (shortDetail.startsWith(u"Mid"_s))
        return u"Mid "_s + inning;
    if (shortDetail.startsWith(u"End"_s))
        return u"End "_s + inning;
    return compactStatus(now);
}

bool Game::isCrunchTime() const
{
    // Needs a live game with both scores, and a known league to choose thresholds.
    if (state != GameState::Live || !away.score || !home.score)
        return false;
    const League *league = League::byId(leagueId);
    if (!league)
        return false;
    qint64 difference = 0;
    // Rejects a difference whose subtraction overflows, and the minimum value, whose negation
    // would overflow.
    if (__builtin_sub_overflow(*away.score, *home.score, &difference) || difference == std::numeric_limits<qint64>::min())
        return false; // too far apart for 64 bits: certainly not close
    const qint64 margin = difference < 0 ? -difference : difference;
    const Threshold threshold = crunchThreshold(league->kind);
    // Basketball in period 4 at 98–92 has margin 6, which is at most 8, so it is crunch time; the
    // same score in period 3 is not.
    return period >= threshold.minimumPeriod && margin <= threshold.maximumMargin;
}

std::optional<Turnover> Game::turnover() const
{
    const League *league = League::byId(leagueId);
    if (!league || league->kind != League::Kind::Football || !lastPlay || !lastPlay->startTeamId)
        return std::nullopt;
    const QString &start = *lastPlay->startTeamId;
    // Hands changed only when an end team is given and differs from the start team.
    const bool changedHands = lastPlay->endTeamId && *lastPlay->endTeamId != start;

    // Without a change of hands, the gainer is the first of away and home whose id differs from
    // the start team. If both ids equal it, there is no turnover.
    std::optional<QString> gainer;
    if (changedHands)
        gainer = *lastPlay->endTeamId;
    else if (away.team.id != start)
        gainer = away.team.id;
    else if (home.team.id != start)
        gainer = home.team.id;
    if (!gainer)
        return std::nullopt;

    // The play-type id chooses the label, and the last group needs a change of hands. Any other
    // type yields no turnover, even when the ball changed hands.
    const QString &type = lastPlay->typeId;
    QString label;
    if (type == u"26")
        label = u"INT"_s;
    else if (type == u"36")
        label = u"PICK-6"_s;
    else if (type == u"29" || type == u"80")
        label = u"FUMBLE"_s;
    else if (type == u"39")
        label = u"FUMBLE TD"_s;
    else if (type == u"30")
        label = u"MUFF"_s;
    else if ((type == u"3" || type == u"5" || type == u"7" || type == u"24") && changedHands)
        label = u"DOWNS"_s;
    else
        return std::nullopt;
    return Turnover{*gainer, label};
}
