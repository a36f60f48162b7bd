/*
 * Paints the picker's three buttons by hand: a followed chip with a leading league symbol or team
 * dot and a remove cross, the league row, and a team row with a colour bar. In each, sizeHint()
 * adds up the same constants and measured widths that paintEvent() lays out from left to right.
 * Checked rows show a filled check mark and unchecked rows an empty circle, both anchored to the
 * right edge. Each button can be reached with Tab, and a Return press goes first to
 * pressesOnReturn().
 */
#include "pickerwidgets.h"

#include "platform/gui/color.h"
#include "platform/gui/fonts.h"
#include "platform/gui/symbol.h"
#include "views/plaintooltip.h"
#include "views/teamcolor.h"
#include "views/viewwidgets.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Chips: padding, spacing, the dot and the symbols' size.
constexpr qreal s_chipHorizontal = 8;
constexpr qreal s_chipVertical = 4;
constexpr qreal s_chipSpacing = 4;
constexpr qreal s_chipDot = 8;
constexpr qreal s_chipSymbolSize = 8;
constexpr Font s_chipFont = Fonts::weighted(Fonts::caption, QFont::Medium);
// Rows of the list: padding and spacing.
constexpr qreal s_rowHorizontal = 12;
constexpr qreal s_leagueRowVertical = 8;
constexpr qreal s_teamRowVertical = 6;
constexpr qreal s_rowSpacing = 10;
// The league row's symbol sits in a 4-point frame padded 2 on each side.
constexpr qreal s_leagueSymbolFrame = 4;
// Padding, frame and padding make an 8-px slot (2 + 4 + 2) that the league symbol is centred on.
constexpr qreal s_leagueSymbolPadding = 2;
constexpr Font s_leagueRowFont = Fonts::weighted(Fonts::body, QFont::Medium);
// The team row's colour bar.
constexpr QSizeF s_barSize(4, 18);
constexpr qreal s_barRadius = 2;
// The follow marks at the body text size.
constexpr qreal s_markSize = Fonts::body.pixelSize;
// The keyboard's mark on a row: a rounded outline just inside it.
constexpr qreal s_rowFocusInset = 2;
constexpr qreal s_rowFocusRadius = 6;

const QString s_followed = u"checkmark.circle.fill"_s;
const QString s_notFollowed = u"circle"_s;
const QString s_league = u"sportscourt.fill"_s;
const QString s_remove = u"xmark"_s;

QColor resolved(Color::Role role, const QPalette &palette)
{
    return Color::semantic(role).resolved(palette);
}

bool isDark(const QWidget &widget)
{
    return appearanceOf(widget) == Appearance::Dark;
}

/** Draws a symbol at its natural size, centred vertically on `centreY`, from `left`; returns its width. */
qreal drawSymbol(QPainter &painter, const QString &name, qreal pointSize, Symbol::Weight weight, const QColor &tint,
                 qreal left, qreal centreY)
{
    // The box's top is centreY minus half the symbol's natural height, so symbols of any height
    // share a centre line.
    const QSizeF size = Symbol::naturalSize(name, pointSize);
    Symbol::draw(painter, QRectF(QPointF(left, centreY - size.height() / 2), size), name, pointSize, weight, tint);
    return size.width();
}

QSizeF markSize(bool followed)
{
    // The two marks can differ in size. Rows size themselves for the larger one, so a toggle never
    // changes a row's height.
    return Symbol::naturalSize(followed ? s_followed : s_notFollowed, s_markSize);
}

/** Draws the follow mark with its right edge at `right`; returns its left edge. */
qreal drawMark(QPainter &painter, bool followed, const QPalette &palette, qreal right, qreal centreY)
{
    const QSizeF size = markSize(followed);
    const QColor tint = resolved(followed ? Color::Role::Accent : Color::Role::SecondaryLabel, palette);
    drawSymbol(painter, followed ? s_followed : s_notFollowed, s_markSize, Symbol::Weight::Regular, tint,
               right - size.width(), centreY);
    // The left edge is returned, so callers can place their text up to it.
    return right - size.width();
}

void drawText(QPainter &painter, const Font &font, const QColor &color, const QRectF &box, Qt::Alignment alignment,
              const QString &text)
{
    painter.setFont(Fonts::qfont(font));
    painter.setPen(color);
    // Text too long for the box ends in an ellipsis and never runs under the next item.
    const QString shown = QFontMetricsF(Fonts::qfont(font)).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, alignment | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void drawRowFocus(QPainter &painter, const QWidget &row)
{
    if (row.hasFocus()) {
        // Inset by 2 px on each side, so the outline stays inside the row's rectangle.
        const QRectF inside = QRectF(row.rect()).adjusted(s_rowFocusInset, s_rowFocusInset, -s_rowFocusInset, -s_rowFocusInset);
        drawFocusOutline(painter, row.palette(), inside, s_rowFocusRadius);
    }
}

qreal textWidth(const Font &font, const QString &text)
{
    return QFontMetricsF(Fonts::qfont(font)).horizontalAdvance(text);
}

qreal lineHeight(const Font &font)
{
    return QFontMetricsF(Fonts::qfont(font)).height();
}

} // namespace

FollowChip::FollowChip(PickerContent::Chip chip, QWidget *parent)
    : QAbstractButton(parent)
    , m_chip(std::move(chip))
{
    // Painted from the chip, not set as the button's text, where "&" would make a shortcut.
    setToolTip(plainToolTip(m_chip.toolTip));
    // Screen readers get the tooltip's wording, such as "Unfollow " followed by the team's name.
    setAccessibleName(m_chip.toolTip);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reached with Tab; a click leaves the keyboard in the search field and the strip where it is.
    setFocusPolicy(Qt::TabFocus);
}

void FollowChip::keyPressEvent(QKeyEvent *event)
{
    // A key that pressesOnReturn() handles never reaches the button's default handling.
    if (!pressesOnReturn(event, *this))
        QAbstractButton::keyPressEvent(event);
}

QSize FollowChip::sizeHint() const
{
    const qreal lead = m_chip.kind == PickerContent::Chip::Kind::League
                           ? Symbol::naturalSize(s_league, s_chipSymbolSize).width()
                           : s_chipDot;
    const QSizeF cross = Symbol::naturalSize(s_remove, s_chipSymbolSize);
    // The width is the text plus lead plus cross plus 24 px: 8 of padding, 4 of spacing, 4 of
    // spacing and 8 of padding.
    const qreal width = s_chipHorizontal + lead + s_chipSpacing + textWidth(s_chipFont, m_chip.text) + s_chipSpacing +
                        cross.width() + s_chipHorizontal;
    // The tallest of the line, the dot and the cross, plus 4 px above and below.
    const qreal height = std::max({lineHeight(s_chipFont), s_chipDot, cross.height()}) + 2 * s_chipVertical;
    // toSize() rounds to the nearest pixel and can lose up to half of one. The extra pixel keeps
    // the text box at least as wide as the text, so drawText() does not elide it.
    return QSizeF(width, height).toSize() + QSize(1, 0);
}

void FollowChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colours = palette();
    const QRectF box = rect();
    // A radius of half the height makes the ends fully round.
    const qreal radius = box.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(resolved(Color::Role::QuaternaryFill, colours));
    painter.drawRoundedRect(box, radius, radius);
    // Pressed: the fill twice, a shade darker.
    if (isDown())
        painter.drawRoundedRect(box, radius, radius);

    const qreal centreY = box.center().y();
    qreal x = s_chipHorizontal;
    if (m_chip.kind == PickerContent::Chip::Kind::League) {
        x += drawSymbol(painter, s_league, s_chipSymbolSize, Symbol::Weight::Regular, resolved(Color::Role::Label, colours),
                        x, centreY);
    } else {
        // A team chip with no team gets the secondary label colour in place of a team accent.
        const Color accent = m_chip.team ? TeamColor::accent(m_chip.team->team, isDark(*this)).color
                                         : Color::semantic(Color::Role::SecondaryLabel);
        painter.setBrush(accent.resolved(colours));
        painter.drawEllipse(QRectF(x, centreY - s_chipDot / 2, s_chipDot, s_chipDot));
        x += s_chipDot;
    }
    x += s_chipSpacing;
    // Measured from the right edge, so in a chip narrower than its hint, the text box shrinks and
    // the text is elided.
    const qreal textRight = box.width() - s_chipHorizontal - Symbol::naturalSize(s_remove, s_chipSymbolSize).width() - s_chipSpacing;
    drawText(painter, s_chipFont, resolved(Color::Role::Label, colours), QRectF(x, 0, textRight - x, box.height()),
             Qt::AlignLeft, m_chip.text);
    // The cross starts one spacing after the text box, the same order that sizeHint() adds up.
    drawSymbol(painter, s_remove, s_chipSymbolSize, Symbol::Weight::Bold, resolved(Color::Role::SecondaryLabel, colours),
               textRight + s_chipSpacing, centreY);
    if (hasFocus())
        drawFocusOutline(painter, colours, box, radius);
}

LeagueRow::LeagueRow(League league, QWidget *parent)
    : QAbstractButton(parent)
    , m_league(std::move(league))
{
    // Checked means the league is followed, and the check state picks the mark.
    setCheckable(true);
    setText(PickerContent::leagueRowText(m_league));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reached with Tab; a click leaves the keyboard in the search field.
    setFocusPolicy(Qt::TabFocus);
}

void LeagueRow::keyPressEvent(QKeyEvent *event)
{
    if (!pressesOnReturn(event, *this))
        QAbstractButton::keyPressEvent(event);
}

QSize LeagueRow::sizeHint() const
{
    // Tall enough for the font and both marks, so following or unfollowing keeps the row's height.
    const qreal content = std::max({lineHeight(s_leagueRowFont), markSize(true).height(), markSize(false).height()});
    // 12 + 2 × 2 + 4 + 10 px before the text, then 10 px, the mark and 12 px after it.
    const qreal width = s_rowHorizontal + s_leagueSymbolPadding * 2 + s_leagueSymbolFrame + s_rowSpacing +
                        textWidth(s_leagueRowFont, text()) + s_rowSpacing + markSize(true).width() + s_rowHorizontal;
    return QSizeF(width, content + 2 * s_leagueRowVertical).toSize();
}

void LeagueRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colours = palette();
    const qreal centreY = height() / 2.0;

    // The symbol is wider than its frame and overflows it evenly on both sides.
    const qreal frameCentre = s_rowHorizontal + s_leagueSymbolPadding + s_leagueSymbolFrame / 2;
    const QSizeF symbol = Symbol::naturalSize(s_league, Fonts::caption.pixelSize);
    drawSymbol(painter, s_league, Fonts::caption.pixelSize, Symbol::Weight::Regular,
               resolved(Color::Role::SecondaryLabel, colours), frameCentre - symbol.width() / 2, centreY);

    // 12 + 2 × 2 + 4 + 10 = 30 px, past the whole symbol slot.
    const qreal textLeft = s_rowHorizontal + 2 * s_leagueSymbolPadding + s_leagueSymbolFrame + s_rowSpacing;
    // The mark is drawn first, because its left edge bounds the text box.
    const qreal markLeft = drawMark(painter, isChecked(), colours, width() - s_rowHorizontal, centreY);
    drawText(painter, s_leagueRowFont, resolved(Color::Role::Label, colours),
             QRectF(textLeft, 0, markLeft - s_rowSpacing - textLeft, height()), Qt::AlignLeft, text());
    drawRowFocus(painter, *this);
}

TeamRow::TeamRow(Team team, QWidget *parent)
    : QAbstractButton(parent)
    , m_team(std::move(team))
{
    setCheckable(true);
    // Painted from the team, not set as the button's text, where "&" would make a shortcut.
    setAccessibleName(m_team.displayName);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reached with Tab; a click leaves the keyboard in the search field.
    setFocusPolicy(Qt::TabFocus);
}

void TeamRow::keyPressEvent(QKeyEvent *event)
{
    if (!pressesOnReturn(event, *this))
        QAbstractButton::keyPressEvent(event);
}

QSize TeamRow::sizeHint() const
{
    const qreal content = std::max({s_barSize.height(), lineHeight(Fonts::body), lineHeight(Fonts::caption),
                                    markSize(true).height(), markSize(false).height()});
    const qreal width = s_rowHorizontal + s_barSize.width() + s_rowSpacing + textWidth(Fonts::body, m_team.displayName) + s_rowSpacing +
                        textWidth(Fonts::caption, m_team.abbreviation) + s_rowSpacing + markSize(true).width() +
                        s_rowHorizontal;
    return QSizeF(width, content + 2 * s_teamRowVertical).toSize();
}

void TeamRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colours = palette();
    const qreal centreY = height() / 2.0;

    // A 4 × 18 bar at the left padding, centred vertically.
    const QRectF bar(QPointF(s_rowHorizontal, centreY - s_barSize.height() / 2), s_barSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TeamColor::accent(m_team, isDark(*this)).color.resolved(colours));
    painter.drawRoundedRect(bar, s_barRadius, s_barRadius);

    const qreal markLeft = drawMark(painter, isChecked(), colours, width() - s_rowHorizontal, centreY);
    // The abbreviation keeps its full width; only the name is elided when the row is narrow.
    const qreal abbreviationWidth = textWidth(Fonts::caption, m_team.abbreviation);
    const qreal abbreviationLeft = markLeft - s_rowSpacing - abbreviationWidth;
    // The extra pixel keeps the measured width from being rounded into an ellipsis.
    drawText(painter, Fonts::caption, resolved(Color::Role::SecondaryLabel, colours),
             QRectF(abbreviationLeft, 0, abbreviationWidth + 1, height()), Qt::AlignLeft, m_team.abbreviation);

    const qreal nameLeft = bar.right() + s_rowSpacing;
    // The name takes whatever is left between the bar and the abbreviation.
    drawText(painter, Fonts::body, resolved(Color::Role::Label, colours),
             QRectF(nameLeft, 0, abbreviationLeft - s_rowSpacing - nameLeft, height()), Qt::AlignLeft, m_team.displayName);
    drawRowFocus(painter, *this);
}
