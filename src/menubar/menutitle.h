#pragma once

#include "model/game.h"
#include "platform/gui/attributedtext.h"

#include <QDateTime>
#include <QString>

#include <optional>

/** The status item's title for one game: swatches, abbreviations, scores, the alert and the status. */
namespace MenuTitle {

/** The blink state of an alert in the title. */
struct Flash
{
    /** The team the alert is about; absent for an alert of no team. */
    std::optional<QString> teamId;
    /** The lit phase of the blink: the team's text inverted in the team colour. */
    bool inverted = false;
    /** "TD", "GOAL", "HALF", "FINAL", "END Q3", ...; absent for a plain score alert. */
    std::optional<QString> label;

    bool operator==(const Flash &) const = default;
};

/** Abbreviations, scores, " @ ": 13 regular. Its cap height places every inline image. */
inline constexpr Font font{13, QFont::Normal};
/** The flashed team's text and a team-less label: 13 bold. */
inline constexpr Font bold{13, QFont::Bold};
/** The game status: 11.5 medium. */
inline constexpr Font small{11.5, QFont::Medium};

/** The title of a game; `dark` only decides the accent of the inverted flash. */
[[nodiscard]] AttributedText build(const Game &game, const std::optional<Flash> &flash, bool dark);
/** The same with the game's status read at `now` (a start time says "today" or a weekday by it). */
[[nodiscard]] AttributedText build(const Game &game, const std::optional<Flash> &flash, bool dark,
                                   const QDateTime &now);
/** The dimmed copy for a troubled connection: text at alpha 0.45, then gap(5) and a badge. */
[[nodiscard]] AttributedText stale(const AttributedText &title, bool offline);

/** w x 1, drawing nothing. */
[[nodiscard]] AttributedText gap(double width);
/** 9 x 9, the team's swatch, centred on the cap height. */
[[nodiscard]] AttributedText swatch(const Team &team);
/** 14 x 11: "football.fill" at 13 semibold in the label colour when set, else empty. */
[[nodiscard]] AttributedText possession(bool hasBall);
/** 14 x 12: the named icon at 12 semibold in the secondary label colour. */
[[nodiscard]] AttributedText badge(const QString &symbol);

} // namespace MenuTitle
