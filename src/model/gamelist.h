#pragma once

#include "model/game.h"

#include <memory>
#include <vector>

/**
 * A list of games that nobody changes once it is built, shared by everyone who holds it:
 * a feed's memory of its last response, the feed's callers, the model. Copying a GameList
 * copies no game, and a holder may keep it as long as it likes.
 */
class GameList
{
public:
    /** No games. */
    GameList() = default;
    explicit GameList(std::vector<Game> games);
    explicit GameList(std::shared_ptr<const std::vector<Game>> games);

    const std::vector<Game> &games() const;
    /** Read as the vector it holds, without a copy. */
    operator const std::vector<Game> &() const { return games(); }

    size_t size() const { return games().size(); }
    bool empty() const { return games().empty(); }
    std::vector<Game>::const_iterator begin() const { return games().begin(); }
    std::vector<Game>::const_iterator end() const { return games().end(); }
    const Game &front() const { return games().front(); }
    const Game &operator[](size_t index) const { return games()[index]; }

    /** Whether both hold the very same games, shared, not merely equal ones. */
    bool sharesGamesWith(const GameList &other) const { return m_games && m_games == other.m_games; }

    /** Equal games in the same order. */
    friend bool operator==(const GameList &a, const GameList &b) { return a.games() == b.games(); }

private:
    std::shared_ptr<const std::vector<Game>> m_games;
};
