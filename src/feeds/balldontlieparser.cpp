/*
 * Decodes balldontlie JSON pages into DTOs and maps them to Game values. Game records decode
 * strictly: the id and both teams are required and typed fields must match, so one bad record
 * fails its page. Play fields and the NBA "postponed" key decode leniently and read a wrong type
 * as absent. A game's state comes from a known status_state word, otherwise from its status text
 * and period. Teams match the built-in list by full name, then by abbreviation. For NBA games,
 * nbaDetail() composes the short status line and clock from the state, status, period and time.
 */
#include "balldontlieparser.h"

#include "platform/json.h"
#include "platform/log.h"
#include "platform/textparsing.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace BalldontlieParser {

namespace {

// Exact status_state words and their states. Any word not listed gives no state from namedState(),
// and the status text decides instead.
constexpr std::array<std::pair<QStringView, GameState>, 7> stateWords = {{
    {u"in_progress", GameState::Live},
    {u"delayed", GameState::Live},
    {u"suspended", GameState::Live},
    {u"final", GameState::Post},
    {u"postponed", GameState::Post},
    {u"canceled", GameState::Post},
    {u"abandoned", GameState::Post},
}};

/** Quarter suffixes of NFL status lines, tested in this order. */
constexpr std::array<std::pair<QStringView, int>, 5> nflPeriodSuffixes = {{
    {u"1st", 1},
    {u"2nd", 2},
    {u"3rd", 3},
    {u"4th", 4},
    {u"ot", 5},
}};

/** The public API spells the quarter out ("1st Quarter"); the suffix test reads what is before. */
constexpr QStringView quarterWord = u" quarter";

// Labels for periods 1 to 4; ordinal() spells overtime periods itself.
constexpr std::array<QStringView, 4> periodLabels = {u"1st", u"2nd", u"3rd", u"4th"};

// Decoding.

BDLTeam decodeTeam(const Json::Value &value)
{
    // Both fields are optional; espn() matches on whichever is present.
    const Json::Object object = value.toObject();
    return BDLTeam{object.optString("abbreviation"_L1), object.optString("full_name"_L1)};
}

template<typename T, typename DecodeElement>
Page<T> decodePage(const Json::Value &root, DecodeElement decodeElement)
{
    // meta is set only when "meta" holds an object, and "next_cursor" inside it may still be
    // absent.
    const Json::Object object = root.toObject();
    Page<T> page;
    page.data = object.array("data"_L1, decodeElement);
    if (const std::optional<Json::Object> meta = object.optObject("meta"_L1))
        page.meta = typename Page<T>::Meta{meta->optInteger("next_cursor"_L1)};
    return page;
}

/** The keys both leagues' game records share; `dateKey` names the start time's. */
template<typename Dto>
Dto decodeGame(const Json::Object &object, QLatin1StringView dateKey, std::optional<QString> Dto::*date)
{
    // The pointer to member lets one decoder write NFL's "date" and NBA's "datetime" into their
    // differently named fields.
    Dto game;
    // "id", "home_team" and "visitor_team" are required; a missing one fails the decode of the
    // whole page.
    game.id = object.integer("id"_L1);
    game.*date = object.optString(dateKey);
    game.status = object.optString("status"_L1);
    game.status_state = object.optString("status_state"_L1);
    game.home_team = decodeTeam(object.required("home_team"_L1));
    game.visitor_team = decodeTeam(object.required("visitor_team"_L1));
    game.home_team_score = object.optInteger("home_team_score"_L1);
    game.visitor_team_score = object.optInteger("visitor_team_score"_L1);
    return game;
}

// Lenient readers, for the play record and the keys the game records do not describe: a
// value of the wrong type reads as absent.

std::optional<QString> lenientString(const Json::Object &object, QLatin1StringView key)
{
    const std::optional<Json::Value> value = object.optional(key);
    return value ? value->asString() : std::nullopt;
}

std::optional<qint64> lenientInteger(const Json::Object &object, QLatin1StringView key)
{
    const std::optional<Json::Value> value = object.optional(key);
    return value ? value->asInteger() : std::nullopt;
}

std::optional<bool> lenientBoolean(const Json::Object &object, QLatin1StringView key)
{
    const std::optional<Json::Value> value = object.optional(key);
    return value ? value->asBoolean() : std::nullopt;
}

NFLGameDTO decodeNflGame(const Json::Value &value)
{
    return decodeGame(value.toObject(), "date"_L1, &NFLGameDTO::date);
}

NBAGameDTO decodeNbaGame(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    NBAGameDTO game = decodeGame(object, "datetime"_L1, &NBAGameDTO::datetime);
    game.period = object.optInteger("period"_L1);
    game.time = object.optString("time"_L1);
    // An extra key of the public API: a value of another kind reads as not postponed rather
    // than failing the whole page.
    game.postponed = lenientBoolean(object, "postponed"_L1);
    return game;
}

PlayDTO decodePlay(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    PlayDTO play;
    // The id comes as a string or as a number; only it can fail the play (and the page).
    const Json::Value id = object.required("id"_L1);
    // A string id stays as it is and a number is written in decimal, so 42 becomes "42"; plays are
    // later compared by this string.
    play.id = id.isString() ? id.toString() : QString::number(id.toInteger());
    play.type_text = lenientString(object, "type_text"_L1);
    play.text = lenientString(object, "text"_L1);
    play.period = lenientInteger(object, "period"_L1);
    play.clock_display = lenientString(object, "clock_display"_L1);
    play.end_possession_text = lenientString(object, "end_possession_text"_L1);
    const std::optional<Json::Value> team = object.optional("team"_L1);
    // A team that is not an object, or one that fails decodeTeam, leaves play.team empty without
    // failing the play.
    if (team && team->isObject()) {
        // The team reads as a whole under the strict rules, or not at all.
        const Result<BDLTeam> decoded = Json::decodeValue(*team, decodeTeam);
        if (decoded)
            play.team = *decoded;
    }
    return play;
}

bool isJsonNull(const QByteArray &body)
{
    // A body of "null", with any surrounding white space, is treated as no page at all rather than
    // as a JSON error.
    return body.trimmed() == "null";
}

// Mapping.

/** Spaces and tabs off both ends; line breaks stay. */
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only spaces and tabs are removed: "\t 5:00 " becomes "5:00", and a line break at either end
    // stops the trimming.
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

/** "Final", "Final/OT", "FINAL": the status of a finished game, in any letter case. */
bool saysFinal(const std::optional<QString> &status)
{
    // A case-insensitive prefix test: "FINAL/OT" matches, "Not final" does not.
    return status && status->startsWith(u"Final"_s, Qt::CaseInsensitive);
}

/** A game with the fields both leagues fill alike, or absent (logged) when unmatched. */
std::optional<Game> commonGame(const char *unmatchedLine, const QString &leagueId, qint64 id, const BDLTeam &homeTeam,
                               const BDLTeam &visitorTeam, const std::optional<QString> &date, GameState state,
                               std::optional<qint64> homeScore, std::optional<qint64> visitorScore,
                               const std::vector<Team> &teams)
{
    const std::optional<Team> home = homeTeam.espn(teams);
    const std::optional<Team> away = visitorTeam.espn(teams);
    const std::optional<QDateTime> start = date ? startTime(*date) : std::nullopt;
    // A missing team match or an unparsable or absent date logs the record's id with the league's
    // line and drops the game.
    if (!home || !away || !start) {
        Log::error(unmatchedLine, id);
        return std::nullopt;
    }
    Game game;
    // League "nba" with id 123 gives "bdl-nba-123", and sourceId keeps "123" for play queries.
    game.id = u"bdl-"_s + leagueId + u'-' + QString::number(id);
    game.leagueId = leagueId;
    game.date = *start;
    game.state = state;
    // A game that has not begun has no score, whatever the record says.
    const bool scored = game.state != GameState::Pre;
    // The visitor is the away side; only the home competitor carries the home flag.
    game.away = Competitor{*away, scored ? visitorScore : std::nullopt, false};
    game.home = Competitor{*home, scored ? homeScore : std::nullopt, true};
    game.sourceId = QString::number(id);
    return game;
}

} // namespace

std::optional<Team> BDLTeam::espn(const std::vector<Team> &teams) const
{
    // Full names are tried first and abbreviations only as a fallback; within each, the first team
    // in list order wins.
    if (full_name) {
        const auto found = std::find_if(teams.begin(), teams.end(),
                                        [this](const Team &team) { return team.displayName == *full_name; });
        if (found != teams.end())
            return *found;
    }
    if (abbreviation) {
        const auto found = std::find_if(teams.begin(), teams.end(),
                                        [this](const Team &team) { return team.abbreviation == *abbreviation; });
        if (found != teams.end())
            return *found;
    }
    return std::nullopt;
}

GameState NFLGameDTO::state() const
{
    // A known status_state word overrides anything the status text says.
    if (const std::optional<GameState> named = namedState(status_state))
        return *named;
    // The public API sends no machine state; its status line says it.
    if (saysFinal(status))
        return GameState::Post;
    // "2nd Quarter" gives period 2 and Live, "Halftime" gives 2 and Live, and a start-time string
    // gives 0 and Pre.
    return nflPeriod(status) >= 1 ? GameState::Live : GameState::Pre;
}

std::optional<Game> NFLGameDTO::game(const std::vector<Team> &teams) const
{
    std::optional<Game> game = commonGame("balldontlie nfl game %ld: unmatched team or date", u"nfl"_s, id, home_team,
                                          visitor_team, date, state(), home_team_score, visitor_team_score, teams);
    if (!game)
        return std::nullopt;
    if (game->state == GameState::Post)
        game->shortDetail = status.value_or(u"Final"_s);
    else
        game->shortDetail = status.value_or(QString());
    // Only live games carry a period, for example 3 from "3rd Quarter"; other states get 0.
    game->period = game->state == GameState::Live ? nflPeriod(status) : 0;
    return game;
}

GameState NBAGameDTO::state() const
{
    if (const std::optional<GameState> named = namedState(status_state))
        return *named;
    // The public API sends no machine state. Before tip-off its status is the start time
    // and the period 0; during the game a period word ("4th Qtr", "Halftime").
    if (postponed.value_or(false) || saysFinal(status))
        return GameState::Post;
    // A status that parses as a start time, or a missing or non-positive period, means the game
    // has not begun.
    if (!status || startTime(*status) || period.value_or(0) <= 0)
        return GameState::Pre;
    return GameState::Live;
}

std::optional<Game> NBAGameDTO::game(const std::vector<Team> &teams) const
{
    std::optional<Game> game = commonGame("balldontlie nba game %ld: unmatched team or date", u"nba"_s, id, home_team,
                                          visitor_team, datetime, state(), home_team_score, visitor_team_score, teams);
    if (!game)
        return std::nullopt;
    // The clock is filled only for a live game with a running clock; every other case leaves it
    // empty.
    const NbaDetail line = nbaDetail(game->state, status, period.value_or(0), time);
    game->shortDetail = line.detail;
    game->displayClock = line.clock;
    // The record's period is clamped to the int range and kept in every state, not only while
    // live.
    game->period = clampedPeriod(period.value_or(0));
    return game;
}

Result<Page<NFLGameDTO>> nflGames(const QByteArray &body)
{
    return Json::decode(body, [](const Json::Value &root) { return decodePage<NFLGameDTO>(root, decodeNflGame); });
}

Result<Page<NBAGameDTO>> nbaGames(const QByteArray &body)
{
    return Json::decode(body, [](const Json::Value &root) { return decodePage<NBAGameDTO>(root, decodeNbaGame); });
}

Result<std::optional<Page<PlayDTO>>> plays(const QByteArray &body)
{
    // A null answer gives no page without an error; fetchNewPlays() stops reading in that case
    // too.
    if (isJsonNull(body))
        return std::optional<Page<PlayDTO>>();
    Result<Page<PlayDTO>> page =
        Json::decode(body, [](const Json::Value &root) { return decodePage<PlayDTO>(root, decodePlay); });
    if (!page)
        return page.error();
    return std::optional<Page<PlayDTO>>(std::move(page).value());
}

std::optional<GameState> namedState(const std::optional<QString> &statusState)
{
    if (!statusState)
        return std::nullopt;
    // Exact, case-sensitive comparison against each listed word.
    for (const auto &[word, state] : stateWords) {
        if (*statusState == word)
            return state;
    }
    return std::nullopt;
}

std::optional<QDateTime> startTime(const QString &text)
{
    return TextParsing::internetDateTime(text, TextParsing::Fraction::Allowed);
}

int nflPeriod(const std::optional<QString> &status)
{
    if (!status)
        return 0;
    // Lower-cased so letter case does not matter. Any "half" gives 2, as in "Halftime".
    QString lower = status->toLower();
    if (lower.contains(u"half"))
        return 2;
    // "2nd Quarter" becomes "2nd quarter", then "2nd", giving 2; "OT" becomes "ot", giving 5;
    // "Final" matches nothing and gives 0.
    if (lower.endsWith(quarterWord))
        lower.chop(quarterWord.size());
    for (const auto &[suffix, period] : nflPeriodSuffixes) {
        if (lower.endsWith(suffix))
            return period;
    }
    return 0;
}

int clampedPeriod(qint64 period)
{
    // Values outside the int range become int's minimum or maximum instead of wrapping.
    return static_cast<int>(std::clamp<qint64>(period, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString ordinal(qint64 period)
{
    // Nothing names a period before the first; the status line then shows no label.
    if (period < 1)
        return {};
    // 3 gives "3rd", 5 gives "OT", 6 gives "2OT", and 7 gives "3OT".
    if (period <= 4)
        return periodLabels[static_cast<size_t>(period - 1)].toString();
    if (period == 5)
        return u"OT"_s;
    return QString::number(period - 4) + u"OT"_s;
}

NbaDetail nbaDetail(GameState state, const std::optional<QString> &status, qint64 period, const std::optional<QString> &time)
{
    // A live game with no period yet gets an empty detail and clock.
    if (state == GameState::Live && period <= 0)
        return {};
    // Strips a leading "Q4 ", "OT " or "2OT " from the time text. The expression is compiled once
    // and shared across calls.
    static const QRegularExpression periodPrefix(u"^(Q\\d|\\d*OT)\\s+"_s,
                                                 QRegularExpression::UseUnicodePropertiesOption);
    const QString trimmed = trimSpacesAndTabs(time.value_or(QString()));
    QString clock = trimmed;
    clock.remove(periodPrefix);
    // "Q4 :32.1" loses its prefix to become ":32.1", then gains a leading zero to become "0:32.1".
    if (clock.startsWith(u':'))
        clock.prepend(u'0');
    // Upper-cased from the trimmed text with its prefix still in place, for the END and HALF tests
    // below.
    const QString upper = trimmed.toUpper();

    switch (state) {
    case GameState::Pre:
        return {status.value_or(QString()), {}};
    case GameState::Post:
        // Regulation games show their status or "Final". Overtime is rewritten from the period: 5
        // gives "Final/OT" and 6 gives "Final/2OT".
        if (period < 5)
            return {status.value_or(u"Final"_s), {}};
        if (period == 5)
            return {u"Final/OT"_s, {}};
        return {u"Final/"_s + QString::number(period - 4) + u"OT"_s, {}};
    case GameState::Live:
        break;
    }
    // Halftime is recognized from either the status line or the time text.
    if ((status && status->contains(u"half", Qt::CaseInsensitive)) || upper.startsWith(u"HALF"))
        return {u"Halftime"_s, {}};
    if (status && status->startsWith(u"End"))
        return {u"End of "_s + ordinal(period), {}};
    // An empty or zero clock reads as the end of the period: period 2 with "0:00" gives "End of
    // 2nd".
    if (upper.startsWith(u"END") || clock.isEmpty() || clock == u"0:00" || clock == u"0.0" || clock == u"0:00.0")
        return {u"End of "_s + ordinal(period), {}};
    // A running clock, for example time "Q3 5:12" with period 3, gives "5:12 - 3rd" with clock
    // "5:12".
    return {clock + u" - "_s + ordinal(period), clock};
}

} // namespace BalldontlieParser
