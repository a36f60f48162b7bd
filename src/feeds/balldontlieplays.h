#pragma once

#include "feeds/balldontlieparser.h"
#include "model/game.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

/**
 * Folds balldontlie's NFL play-by-play ("nfl/v1/plays") into a game: possession, clock,
 * status line and last play in the ESPN vocabulary that the detection rules read, with a
 * turnover that later plays of the same poll would hide brought forward.
 */
namespace BalldontliePlays {

/** Play types that say nothing about who has the ball. */
inline constexpr std::array<QStringView, 7> administrative = {
    u"Timeout",     u"Official Timeout", u"Two-minute warning", u"End Period",
    u"End of Half", u"End of Game",      u"End of Regulation",
};

/**
 * The game updated from its stored plays (oldest first). `since` is the id of the last
 * play handed out before; a turnover among the plays after it that the newest play does
 * not show becomes the game's last play. No plays: the game unchanged.
 */
[[nodiscard]] Game withPlays(const Game &game, const std::vector<BalldontlieParser::PlayDTO> &plays,
                             const std::optional<QString> &since);

/**
 * The ESPN play-type id of a play, or empty: only known types whose description carries
 * the type's word, and never a play whose description says "NO PLAY".
 */
[[nodiscard]] QString typeId(const BalldontlieParser::PlayDTO &play);

} // namespace BalldontliePlays
