#include "gamelist.h"

// Wraps a vector of games in a shared, immutable pointer so that copies share it.
GameList::GameList(std::vector<Game> games) : m_games(std::make_shared<const std::vector<Game>>(std::move(games))) { }

GameList::GameList(std::shared_ptr<const std::vector<Game>> games) : m_games(std::move(games)) { }

const std::vector<Game> &GameList::games() const
{
    // A default-built list has a null pointer, so this function-local empty vector gives callers a
    // valid reference that lives as long as the program.
    static const std::vector<Game> none;
    return m_games ? *m_games : none;
}
