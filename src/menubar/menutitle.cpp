/*
 * Builds a game's menu-bar title as a sequence of runs: the away side's swatch, abbreviation and
 * score, a separator, the home side, then either a flash label or the game's status. A Flash
 * decides which side is drawn bold, or inverted in its team colour, and whether its label takes
 * the place of the status. stale dims the text runs of a built title and appends a connection
 * badge. The small helpers make the inline images, each placed by the cap height of the regular
 * font.
 */
#include "menutitle.h"

#include "model/league.h"
#include "platform/clock.h"
#include "platform/gui/bidi.h"
#include "views/teamcolor.h"

using namespace Qt::Literals::StringLiterals;

namespace {

AttributedText single(Run run)
{
    AttributedText text;
    text.append(std::move(run));
    return text;
}

/** An inline image of height `height` centred on the cap height of the title font. */
double centredOffset(double height)
{
    // A positive offset results when the image is shorter than the cap height, a negative one when
    // it is taller.
    return (Fonts::capHeight(MenuTitle::font) - height) / 2;
}

Color semantic(Color::Role role)
{
    return Color::semantic(role);
}

/** The tail labels that stand in the team's run and replace the status. */
bool replacesStatus(const QString &label)
{
    // These labels end the title: build returns before the status for them, while a label like
    // "TD" goes into the team's run and the status follows.
    return label.startsWith(u"END "_s) || label == u"HALF"_s || label == u"FINAL"_s;
}

void appendSide(AttributedText &title, const Competitor &side, const std::optional<MenuTitle::Flash> &flash,
                bool dark, bool footballLive, const Game &game)
{
    title.append(MenuTitle::swatch(side.team));
    title.append(TextRun{u" "_s, MenuTitle::font, semantic(Color::Role::Label), std::nullopt});

    // The feed's abbreviation cannot move the score and label drawn after it in this run.
    QString text = Bidi::isolated(side.team.abbreviation);
    // The score is added only when present, so a side with none shows its abbreviation alone.
    if (side.score)
        text += u' ' + QString::number(*side.score);

    if (flash && flash->teamId && *flash->teamId == side.team.id) {
        if (flash->label)
            text += u" \u00B7 "_s + *flash->label;
        // Example: "KC 21" with the label "TD" becomes " KC 21 · TD ", the spaces widening the
        // inverted background.
        text = u' ' + text + u' ';
        if (flash->inverted) {
            const Color accent = TeamColor::accent(side.team, dark).color;
            // Black text on accents of luminance above 0.45, white on darker ones.
            const Color foreground = TeamColor::luminance(accent) > 0.45 ? Color::black() : Color::white();
            title.append(TextRun{text, MenuTitle::bold, foreground, accent});
        } else {
            title.append(TextRun{text, MenuTitle::bold, semantic(Color::Role::Label), std::nullopt});
        }
    } else {
        title.append(TextRun{text, MenuTitle::font, semantic(Color::Role::Label), std::nullopt});
    }

    // The possession icon goes only to the side whose id matches possessionTeamId, and only in a
    // live football game.
    if (footballLive && game.possessionTeamId == side.team.id) {
        title.append(MenuTitle::gap(2));
        title.append(MenuTitle::possession(true));
    }
}

} // namespace

namespace MenuTitle {

AttributedText build(const Game &game, const std::optional<Flash> &flash, bool dark)
{
    return build(game, flash, dark, Clock::system().now());
}

AttributedText build(const Game &game, const std::optional<Flash> &flash, bool dark, const QDateTime &now)
{
    const League *league = League::byId(game.leagueId);
    // An unknown league id gives no league, so the game is not treated as live football.
    const bool footballLive = league && league->kind == League::Kind::Football && game.state == GameState::Live;

    AttributedText title;
    appendSide(title, game.away, flash, dark, footballLive, game);
    // A game in the Pre state shows " @ " between the sides; every other state uses a 6-wide gap.
    if (game.state == GameState::Pre)
        title.append(TextRun{u" @ "_s, font, semantic(Color::Role::SecondaryLabel), std::nullopt});
    else
        title.append(gap(6));
    appendSide(title, game.home, flash, dark, footballLive, game);

    if (flash && flash->teamId && flash->label && replacesStatus(*flash->label))
        return title;
    // A flash of no team puts its label where the status would be, orange in its lit phase.
    if (flash && !flash->teamId && flash->label) {
        const Color color = semantic(flash->inverted ? Color::Role::SystemOrange : Color::Role::Label);
        title.append(gap(6));
        title.append(TextRun{*flash->label, bold, color, std::nullopt});
        return title;
    }
    // The status turns orange when isCrunchTime() holds.
    const Color statusColor = semantic(game.isCrunchTime() ? Color::Role::SystemOrange : Color::Role::Label);
    title.append(gap(6));
    title.append(TextRun{Bidi::isolated(game.menuBarStatus(now)), small, statusColor, std::nullopt});
    return title;
}

AttributedText stale(const AttributedText &title, bool offline)
{
    AttributedText dimmed = title;
    // Only text carries a foreground: swatches, icons and an inverted flash's background keep full strength.
    for (Run &run : dimmed.runs()) {
        if (auto *text = std::get_if<TextRun>(&run))
            text->foreground = text->foreground.withAlpha(0.45);
    }
    dimmed.append(gap(5));
    dimmed.append(badge(offline ? u"wifi.slash"_s : u"exclamationmark.icloud"_s));
    return dimmed;
}

AttributedText gap(double width)
{
    return single(ImageRun{QSizeF(width, 1), 0, BlankImage{}});
}

AttributedText swatch(const Team &team)
{
    ImageRun run = TeamColor::swatch(team, 9);
    // The swatch's own offset is replaced so it lines up with the other inline images.
    run.offset = centredOffset(9);
    return single(std::move(run));
}

AttributedText possession(bool hasBall)
{
    // Without the ball the image stays blank but keeps its 14 x 11 size, so the title's width does
    // not change as possession moves.
    InlineImage image = BlankImage{};
    if (hasBall)
        image = SymbolImage{u"football.fill"_s, 13, Symbol::Weight::Semibold, semantic(Color::Role::Label)};
    return single(ImageRun{QSizeF(14, 11), centredOffset(11), std::move(image)});
}

AttributedText badge(const QString &symbol)
{
    return single(ImageRun{QSizeF(14, 12), centredOffset(12),
                           SymbolImage{symbol, 12, Symbol::Weight::Semibold, semantic(Color::Role::SecondaryLabel)}});
}

} // namespace MenuTitle
