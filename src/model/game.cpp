/*
 * Converts a GameState to and from its lowercase text, and hashes Competitor, Play and Game for Qt
 * containers. Each hash mixes every field that the struct's defaulted operator== compares, so
 * equal values hash alike. Optional fields go through qHashOptional with a zero seed, and Game's
 * hash reuses the Competitor and Play hashes for its sides and last play.
 */
#include "game.h"

#include "platform/hashing.h"

using namespace Qt::Literals::StringLiterals;

QString toString(GameState state)
{
    switch (state) {
    case GameState::Pre:
        return u"pre"_s;
    case GameState::Live:
        return u"live"_s;
    case GameState::Post:
        return u"post"_s;
    }
    // Reached only for a value outside the enum, which yields an empty string.
    return {};
}

std::optional<GameState> gameStateFromString(QStringView text)
{
    if (text == u"pre")
        return GameState::Pre;
    if (text == u"live")
        return GameState::Live;
    if (text == u"post")
        return GameState::Post;
    return std::nullopt;
}

size_t qHash(const Competitor &competitor, size_t seed) noexcept
{
    return qHashMulti(seed, competitor.team, qHashOptional(competitor.score, 0), competitor.isHome);
}

size_t qHash(const Play &play, size_t seed) noexcept
{
    return qHashMulti(seed, play.id, play.typeId, play.typeText, play.text, qHashOptional(play.startTeamId, 0),
                      qHashOptional(play.endTeamId, 0));
}

size_t qHash(const Game &game, size_t seed) noexcept
{
    return qHashMulti(seed, game.id, game.leagueId, game.date, static_cast<int>(game.state), game.shortDetail, game.period,
                      game.displayClock, game.away, game.home, qHashOptional(game.possessionTeamId, 0),
                      qHashOptional(game.link, 0), qHashOptional(game.lastPlay, 0), qHashOptional(game.sourceId, 0));
}
