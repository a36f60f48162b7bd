/*
 * Decodes ESPN site API bodies in two stages. First a strict decode into wire records through the
 * Json helpers, where a missing required key or a wrong type fails the whole body. Then a mapping
 * into the model, where an event without a competition, without a home or away side, or without a
 * readable date is dropped instead. Scores, situations and last plays are read leniently. events()
 * keeps the events' order. teams() keeps only the first sport's first league and sorts its teams
 * by the NFC code points of their display names, keeping input order on ties.
 */
#include "espnparser.h"

#include "platform/json.h"
#include "platform/textparsing.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace EspnParser {

namespace {

// Wire records: exactly the keys the feed reads, with their required/optional types.

struct TeamDto
{
    // Required: a team without a string "id" fails the body.
    QString id;
    std::optional<QString> abbreviation;
    std::optional<QString> displayName;
    std::optional<QString> shortDisplayName;
    std::optional<QString> color;
    std::optional<QString> alternateColor;
    std::optional<QString> logo;
    // The "href" of each logo object; a logo without one fails the body, and only the first is
    // used.
    std::optional<std::vector<QString>> logos;
};

struct CompetitorDto
{
    // Required; only the exact words "home" and "away" are later matched.
    QString homeAway;
    TeamDto team;
    /** Absent when "score" is missing, null or unusable; reading it never fails. */
    std::optional<qint64> score;
};

struct LastPlayDto
{
    std::optional<QString> id;
    std::optional<QString> typeId;
    std::optional<QString> typeText;
    std::optional<QString> text;
    std::optional<QString> startTeamId;
    std::optional<QString> endTeamId;
};

struct SituationDto
{
    std::optional<QString> possession;
    std::optional<LastPlayDto> lastPlay;
};

struct StatusDto
{
    // Decoded as a wide integer; a value outside int fails the body instead of being cut.
    std::optional<int> period;
    std::optional<QString> displayClock;
    // Required; "in" maps to Live, "post" to Post, and any other word to Pre.
    QString state;
    std::optional<QString> shortDetail;
};

struct CompetitionDto
{
    std::vector<CompetitorDto> competitors;
    StatusDto status;
    std::optional<SituationDto> situation;
};

struct EventDto
{
    QString id;
    QString date;
    std::vector<CompetitionDto> competitions;
    // Only the first link is ever used, and only when it is a web page.
    std::optional<std::vector<QString>> links;
};

constexpr std::array<std::pair<QStringView, GameState>, 2> stateWords = {{
    {u"in", GameState::Live},
    {u"post", GameState::Post},
}};

// Scores: ESPN sends them as strings, numbers or {"value", "displayValue"} objects
// depending on sport and endpoint. An unusable score is absent, never a failure.

std::optional<qint64> integerFromNumber(const Json::Value &number)
{
    // An exact integer is kept as is. Otherwise the number is truncated toward zero: 7.9 gives 7
    // and -2.5 gives -2.
    if (const std::optional<qint64> exact = number.asInteger())
        return exact;
    const double truncated = std::trunc(number.asNumber().value_or(0));
    // The upper bound 2^63 itself is out of range; NaN and infinities fail too.
    if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0))
        return std::nullopt;
    return static_cast<qint64>(truncated);
}

std::optional<qint64> readScore(const Json::Value &score)
{
    // A text score goes through decimalInteger: "24" gives 24; text that does not read gives
    // absent.
    if (const std::optional<QString> text = score.asString())
        return TextParsing::decimalInteger(*text);
    if (score.isNumber())
        return integerFromNumber(score);
    // "value" is preferred over "displayValue": {"value": 21.0, "displayValue": "21"} gives 21
    // through the number.
    if (score.isObject()) {
        const Json::Object object = score.toObject();
        const std::optional<Json::Value> value = object.optional("value"_L1);
        const std::optional<Json::Value> displayValue = object.optional("displayValue"_L1);
        // An object with either key of the wrong type does not read as a score at all.
        if ((value && !value->isNumber()) || (displayValue && !displayValue->isString()))
            return std::nullopt;
        if (value)
            return integerFromNumber(*value);
        if (displayValue)
            return TextParsing::decimalInteger(displayValue->asString().value_or(QString()));
    }
    return std::nullopt;
}

TeamDto decodeTeam(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    return TeamDto{
        object.string("id"_L1),
        object.optString("abbreviation"_L1),
        object.optString("displayName"_L1),
        object.optString("shortDisplayName"_L1),
        object.optString("color"_L1),
        object.optString("alternateColor"_L1),
        object.optString("logo"_L1),
        object.optArray("logos"_L1, [](const Json::Value &logo) { return logo.toObject().string("href"_L1); }),
    };
}

CompetitorDto decodeCompetitor(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    // The score is optional: no key leaves it absent, and a present but unreadable one also ends
    // absent through readScore.
    CompetitorDto competitor{object.string("homeAway"_L1), decodeTeam(object.required("team"_L1)), std::nullopt};
    if (const std::optional<Json::Value> score = object.optional("score"_L1))
        competitor.score = readScore(*score);
    return competitor;
}

// Reads play.<key>.team.id, for example start.team.id; a missing level at any depth gives absent.
std::optional<QString> spotTeamId(const Json::Object &play, QLatin1StringView key)
{
    const std::optional<Json::Object> spot = play.optObject(key);
    if (!spot)
        return std::nullopt;
    const std::optional<Json::Object> team = spot->optObject("team"_L1);
    if (!team)
        return std::nullopt;
    return team->optString("id"_L1);
}

// Every key of a last play is optional, so a sparse play object never fails the body; playModel
// later drops one without an id.
LastPlayDto decodeLastPlay(const Json::Object &object)
{
    LastPlayDto play;
    play.id = object.optString("id"_L1);
    if (const std::optional<Json::Object> type = object.optObject("type"_L1)) {
        play.typeId = type->optString("id"_L1);
        play.typeText = type->optString("text"_L1);
    }
    play.text = object.optString("text"_L1);
    play.startTeamId = spotTeamId(object, "start"_L1);
    play.endTeamId = spotTeamId(object, "end"_L1);
    return play;
}

SituationDto decodeSituation(const Json::Object &object)
{
    SituationDto situation;
    situation.possession = object.optString("possession"_L1);
    if (const std::optional<Json::Object> lastPlay = object.optObject("lastPlay"_L1))
        situation.lastPlay = decodeLastPlay(*lastPlay);
    return situation;
}

StatusDto decodeStatus(const Json::Object &object)
{
    StatusDto status;
    if (const std::optional<Json::Value> period = object.optional("period"_L1)) {
        // The range check comes before the cast; a period such as 2^40 would otherwise wrap
        // silently.
        const qint64 wide = period->toInteger();
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
            period->fail(u"period out of range"_s);
        status.period = static_cast<int>(wide);
    }
    status.displayClock = object.optString("displayClock"_L1);
    // "type" and its "state" are required, so a status without them fails the whole body.
    const Json::Object type = object.object("type"_L1);
    status.state = type.string("state"_L1);
    status.shortDetail = type.optString("shortDetail"_L1);
    return status;
}

CompetitionDto decodeCompetition(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    CompetitionDto competition;
    competition.competitors = object.array("competitors"_L1, decodeCompetitor);
    competition.status = decodeStatus(object.object("status"_L1));
    if (const std::optional<Json::Object> situation = object.optObject("situation"_L1))
        competition.situation = decodeSituation(*situation);
    return competition;
}

EventDto decodeEvent(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    return EventDto{
        object.string("id"_L1),
        object.string("date"_L1),
        object.array("competitions"_L1, decodeCompetition),
        object.optArray("links"_L1, [](const Json::Value &link) { return link.toObject().string("href"_L1); }),
    };
}

// Every team of every league of every sport is decoded, so a bad team anywhere fails the body, yet
// only the first sport's first league is returned. No sports, or none in the first sport, gives an
// empty list.
std::vector<TeamDto> decodeTeamList(const Json::Value &root)
{
    const auto sports = root.toObject().array("sports"_L1, [](const Json::Value &sport) {
        return sport.toObject().array("leagues"_L1, [](const Json::Value &league) {
            return league.toObject().array("teams"_L1, [](const Json::Value &wrapper) {
                return decodeTeam(wrapper.toObject().required("team"_L1));
            });
        });
    });
    if (sports.empty() || sports.front().empty())
        return {};
    return sports.front().front();
}

// Mapping into the model.

std::optional<QDateTime> eventDate(const QString &text)
{
    // Full seconds are tried first; fractional seconds are rejected in both attempts.
    if (std::optional<QDateTime> date = TextParsing::internetDateTime(text, TextParsing::Fraction::Rejected))
        return date;
    // Scoreboards give most start times to the minute ("2025-01-05T18:00Z").
    QString withSeconds = text;
    // Every 'Z' becomes ":00Z": "2025-01-05T18:00Z" turns into "2025-01-05T18:00:00Z". A time
    // already carrying seconds that failed the first try fails again.
    withSeconds.replace(u'Z', ":00Z"_L1);
    return TextParsing::internetDateTime(withSeconds, TextParsing::Fraction::Rejected);
}

// Any word outside stateWords, including an empty one, counts as Pre.
GameState gameState(QStringView word)
{
    for (const auto &[text, state] : stateWords) {
        if (word == text)
            return state;
    }
    return GameState::Pre;
}

/** The first `count` user-perceived characters. */
QString leadingCharacters(const QString &text, int count)
{
    // Grapheme boundaries make a letter with combining marks count as one. Text shorter than
    // `count` stops at the end and is returned whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

Team teamModel(TeamDto dto)
{
    Team team;
    // Example: no abbreviation and the display name "Green Bay Packers" give "GRE"; with neither
    // field the abbreviation is "?".
    team.abbreviation = dto.abbreviation ? *dto.abbreviation
                                         : leadingCharacters(dto.displayName.value_or(u"?"_s), 3).toUpper();
    // Falls back from the display name to the abbreviation to the id, so a team with only an id
    // still has a display name to sort by.
    team.displayName = dto.displayName ? *dto.displayName : dto.abbreviation ? *dto.abbreviation : dto.id;
    team.shortName = dto.shortDisplayName ? *dto.shortDisplayName : dto.displayName ? *dto.displayName : dto.id;
    team.id = std::move(dto.id);
    team.color = std::move(dto.color);
    team.altColor = std::move(dto.alternateColor);
    // A single "logo" wins over the first entry of "logos".
    if (dto.logo)
        team.logo = std::move(dto.logo);
    else if (dto.logos && !dto.logos->empty())
        team.logo = dto.logos->front();
    return team;
}

Competitor competitorModel(CompetitorDto dto, GameState state)
{
    const bool isHome = dto.homeAway == u"home";
    // A game that has not started shows no score even when the body carries one.
    return Competitor{teamModel(std::move(dto.team)), state == GameState::Pre ? std::nullopt : dto.score, isHome};
}

bool isBlank(QChar c)
{
    // Tabs and Unicode space separators count; line breaks are not Separator_Space, so
    // trimmedBlanks keeps them.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

/** Without spaces and tabs at either end; line breaks stay. */
QString trimmedBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

std::optional<Play> playModel(LastPlayDto dto)
{
    // A last play without an id is dropped entirely rather than kept with an empty id.
    if (!dto.id)
        return std::nullopt;
    return Play{
        std::move(*dto.id),
        dto.typeId.value_or(QString()),
        dto.typeText.value_or(QString()),
        trimmedBlanks(dto.text.value_or(QString())),
        std::move(dto.startTeamId),
        std::move(dto.endTeamId),
    };
}

std::optional<Game> gameModel(EventDto event, const QString &leagueId)
{
    if (event.competitions.empty())
        return std::nullopt;
    // Only the first competition is read; any further ones are ignored.
    CompetitionDto &competition = event.competitions.front();
    auto side = [&competition](QStringView homeAway) {
        return std::find_if(competition.competitors.begin(), competition.competitors.end(),
                            [homeAway](const CompetitorDto &c) { return c.homeAway == homeAway; });
    };
    const auto away = side(u"away");
    const auto home = side(u"home");
    // The first competitor marked "away" and the first marked "home" are taken; an event missing
    // either is dropped.
    if (away == competition.competitors.end() || home == competition.competitors.end())
        return std::nullopt;
    std::optional<QDateTime> date = eventDate(event.date);
    // An event whose date reads neither with seconds nor to the minute is dropped, not failed.
    if (!date)
        return std::nullopt;

    Game game;
    game.id = std::move(event.id);
    game.leagueId = leagueId;
    game.date = std::move(*date);
    game.state = gameState(competition.status.state);
    game.shortDetail = competition.status.shortDetail.value_or(QString());
    game.period = competition.status.period.value_or(0);
    game.displayClock = competition.status.displayClock.value_or(QString());
    game.away = competitorModel(std::move(*away), game.state);
    game.home = competitorModel(std::move(*home), game.state);
    if (competition.situation) {
        game.possessionTeamId = std::move(competition.situation->possession);
        if (competition.situation->lastPlay)
            game.lastPlay = playModel(std::move(*competition.situation->lastPlay));
    }
    if (event.links && !event.links->empty()) {
        // A click opens it with the system's handler, so only a web page qualifies.
        const QUrl link(event.links->front(), QUrl::StrictMode);
        const QString scheme = link.scheme();
        // Besides being valid, the link must use http or https and name a host, or the game gets
        // no link.
        if (link.isValid() && (scheme == u"https" || scheme == u"http") && !link.host().isEmpty())
            game.link = link;
    }
    return game;
}

/** Unicode scalar values of the canonical (NFC) form: the order of plain string comparison. */
std::vector<char32_t> sortKey(const QString &text)
{
    // NFC makes composed and decomposed spellings sort alike. The comparison is by code point
    // rather than locale, so "Zebras" sorts before "ants".
    const QString normal = text.normalized(QString::NormalizationForm_C);
    std::vector<char32_t> key;
    key.reserve(static_cast<size_t>(normal.size()));
    for (const char32_t c : QStringView(normal).toUcs4())
        key.push_back(c);
    return key;
}

} // namespace

Result<std::vector<Game>> events(const QByteArray &body, const QString &leagueId)
{
    Result<std::vector<EventDto>> events = Json::decode(body, [](const Json::Value &root) {
        // A single malformed event fails the whole body through Json::decode.
        return root.toObject().array("events"_L1, decodeEvent);
    });
    if (!events)
        return events.error();
    std::vector<Game> games;
    games.reserve(events->size());
    for (EventDto &event : *events) {
        // Events that do not map are skipped; the rest keep their order.
        if (std::optional<Game> game = gameModel(std::move(event), leagueId))
            games.push_back(std::move(*game));
    }
    return games;
}

Result<std::vector<Team>> teams(const QByteArray &body)
{
    Result<std::vector<TeamDto>> decoded = Json::decode(body, decodeTeamList);
    if (!decoded)
        return decoded.error();
    std::vector<std::pair<std::vector<char32_t>, Team>> keyed;
    keyed.reserve(decoded->size());
    for (TeamDto &dto : *decoded) {
        Team team = teamModel(std::move(dto));
        keyed.emplace_back(sortKey(team.displayName), std::move(team));
    }
    // The stable sort keeps teams with equal display names in their league order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Team> out;
    out.reserve(keyed.size());
    for (auto &[key, team] : keyed)
        out.push_back(std::move(team));
    return out;
}

} // namespace EspnParser
