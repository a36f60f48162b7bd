#include "gamerow.h"

#include "platform/gui/bidi.h"
#include "views/elidedlabel.h"
#include "views/gamerowlogic.h"
#include "views/oddschartview.h"
#include "views/plaintooltip.h"
#include "views/symbolicon.h"
#include "views/teamcolor.h"
#include "views/viewwidgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The card
constexpr int cardPadding = 8;
constexpr int cardSpacing = 6;
constexpr double cardRadius = 8;
constexpr double cardFillOpacity = 0.5;
// The row button's label: teams, a flexible space, the status column
constexpr int labelSpacing = 10;
constexpr int labelMinimumGap = 8;
constexpr int teamsSpacing = 3;
constexpr int statusSpacing = 2;
// A team line: bar, name, ball, a flexible space, score
constexpr int teamLineSpacing = 8;
constexpr int teamLineMinimumGap = 4;
constexpr QSize barSize{4, 16};
constexpr double barRadius = 2;
constexpr int alertPadding = 5;
constexpr double alertTintOpacity = 0.3;
// The last play and the odds line sit indented under the teams
constexpr int indent = 12;
constexpr int lastPlayLines = 2;
constexpr int oddsLineSpacing = 12;
constexpr int chipSpacing = 4;

const Font chipFont = Fonts::weighted(Fonts::caption2, QFont::Medium);

/** The team's accent on the appearance the widget draws with. */
Color accent(const Team &team, const QWidget &widget)
{
    return TeamColor::accent(team, appearanceOf(widget) == Appearance::Dark).color;
}

/** A spacer that stretches, never narrower than `minimum` beyond the spacing the layout adds on one side. */
QSpacerItem *flexibleSpace(int minimum, int spacing)
{
    // In a box layout a spacer gets no spacing of its own, only the item after it does;
    // the width added here makes the narrowest gap the same as between two views.
    return new QSpacerItem(minimum + spacing, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
}

} // namespace

namespace GameRowParts {

/** The 4 x 16 bar in a team's accent colour. */
class ColorBar : public QWidget
{
public:
    explicit ColorBar(QWidget *parent) : QWidget(parent) { setFixedSize(barSize); }

    void setTeam(const Team &team)
    {
        if (team.color == m_team.color && team.altColor == m_team.altColor)
            return;
        m_team = team;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent(m_team, *this).resolved(palette()));
        painter.drawRoundedRect(QRectF(rect()), barRadius, barRadius);
    }

private:
    Team m_team;
};

/** A side's score: bold while leading, in a capsule of the team's accent while its alert holds. */
class ScoreView : public QWidget
{
public:
    explicit ScoreView(QWidget *parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void set(const QString &text, bool leading, bool alerting, const Team &team)
    {
        const bool resized = text != m_text || leading != m_leading || alerting != m_alerting;
        const bool repaint = resized || team.color != m_team.color || team.altColor != m_team.altColor;
        m_text = text;
        m_leading = leading;
        m_alerting = alerting;
        m_team = team;
        if (resized)
            updateGeometry();
        if (repaint)
            update();
    }

    const QString &text() const { return m_text; }
    bool isAlerting() const { return m_alerting; }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(Fonts::qfont(font()));
        const int padding = m_alerting ? alertPadding : 0;
        return {int(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * padding, int(std::ceil(metrics.height()))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_alerting) {
            const QRectF capsule(rect());
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent(m_team, *this).withOpacity(alertTintOpacity).resolved(palette()));
            painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        }
        painter.setFont(Fonts::qfont(font()));
        painter.setPen(Color::semantic(Color::Role::Label).resolved(palette()));
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    Font font() const { return Fonts::weighted(Fonts::body, m_leading ? QFont::Bold : QFont::Normal); }

    QString m_text;
    bool m_leading = false;
    bool m_alerting = false;
    Team m_team;
};

/** One side: colour bar, short name, the ball while it has it, and the score. */
class TeamLine : public QWidget
{
public:
    explicit TeamLine(QWidget *parent)
        : QWidget(parent)
        , m_bar(new ColorBar(this))
        , m_name(new ElidedLabel(Fonts::body, Color::semantic(Color::Role::Label), this))
        , m_ball(new SymbolIcon(u"football.fill"_s, Fonts::caption2.pixelSize, Color::semantic(Color::Role::SecondaryLabel), this))
        , m_score(new ScoreView(this))
    {
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(teamLineSpacing);
        line->addWidget(m_bar, 0, Qt::AlignVCenter);
        line->addWidget(m_name, 0, Qt::AlignVCenter);
        line->addWidget(m_ball, 0, Qt::AlignVCenter);
        line->addItem(flexibleSpace(teamLineMinimumGap, teamLineSpacing));
        line->addWidget(m_score, 0, Qt::AlignVCenter);
        m_bar->setObjectName(u"colorBar"_s);
        m_name->setObjectName(u"name"_s);
        m_ball->setObjectName(u"possession"_s);
        m_score->setObjectName(u"score"_s);
        m_ball->hide();
        m_score->hide();
    }

    void set(const Game &game, const Competitor &side, bool alerting)
    {
        const bool leading = GameRowLogic::isLeading(game, side);
        m_bar->setTeam(side.team);
        m_name->setText(GameRowLogic::teamName(side));
        m_name->setTextFont(Fonts::weighted(Fonts::body, leading ? QFont::DemiBold : QFont::Normal));
        m_ball->setVisible(GameRowLogic::hasPossession(game, side));
        m_score->setVisible(side.score.has_value());
        m_score->set(side.score ? QString::number(*side.score) : QString(), leading, alerting, side.team);
        m_leading = leading;
    }

    void setAlerting(const Competitor &side, bool alerting)
    {
        m_score->set(m_score->text(), m_leading, alerting, side.team);
    }

private:
    ColorBar *m_bar;
    ElidedLabel *m_name;
    SymbolIcon *m_ball;
    ScoreView *m_score;
    bool m_leading = false;
};

/** One market's chip: its name, then the leader and its chance; a click opens the market. */
class OddsChip : public QAbstractButton
{
public:
    explicit OddsChip(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(u"oddsChip"_s);
        // Reached with Tab while it has a market page to open; a click leaves the keyboard be.
        setFocusPolicy(Qt::NoFocus);
        // Whole when there is room; short of it, the leader's text elides rather than widen the card.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        QWidget::setFont(Fonts::qfont(chipFont));
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_chip.url)
                QDesktopServices::openUrl(*m_chip.url);
        });
        FocusRing::attach(this);
    }

    const GameRowLogic::Chip &chip() const { return m_chip; }

    void set(const GameRowLogic::Chip &chip)
    {
        if (chip == m_chip)
            return;
        const bool resized = chip.market != m_chip.market || chip.chance != m_chip.chance;
        m_chip = chip;
        setFocusPolicy(m_chip.url ? Qt::TabFocus : Qt::NoFocus);
        setToolTip(plainToolTip(m_chip.tooltip));
        setAccessibleName(m_chip.tooltip);
        if (resized)
            updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(Fonts::qfont(chipFont));
        return {int(std::ceil(metrics.horizontalAdvance(m_chip.market) + chipSpacing + Bidi::advance(metrics, m_chip.chance))),
                int(std::ceil(metrics.height()))};
    }
    QSize minimumSizeHint() const override
    {
        const QFontMetricsF metrics(Fonts::qfont(chipFont));
        return {int(std::ceil(metrics.horizontalAdvance(m_chip.market) + chipSpacing + metrics.horizontalAdvance(QChar(0x2026)))),
                int(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(Fonts::qfont(chipFont));
        const QFontMetricsF metrics(Fonts::qfont(chipFont));
        // The baseline comes from the font, not from the laid-out line (see Bidi::draw).
        const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        painter.setPen(Color::semantic(Color::Role::TertiaryLabel).resolved(palette()));
        Bidi::draw(painter, QPointF(0, baseline), m_chip.market);
        const double left = metrics.horizontalAdvance(m_chip.market) + chipSpacing;
        painter.setPen(Color::semantic(Color::Role::SecondaryLabel).resolved(palette()));
        Bidi::draw(painter, QPointF(left, baseline), metrics.elidedText(m_chip.chance, Qt::ElideRight, width() - left));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (!pressesOnReturn(event, *this))
            QAbstractButton::keyPressEvent(event);
    }

private:
    GameRowLogic::Chip m_chip;
};

/** The clickable part of the card; it draws nothing of its own, the card shows its focus. */
class RowButton : public QAbstractButton
{
public:
    explicit RowButton(QWidget *parent) : QAbstractButton(parent)
    {
        // Reached with Tab while it has something to do; a click leaves the keyboard be.
        setFocusPolicy(Qt::NoFocus);
        // A button's minimum is its label's full width; here the names elide instead.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    GameRowLogic::Action action() const { return m_action; }
    bool isExpanded() const { return m_expanded; }

    /** What a press does, and whether the chart it opens is open; assistive tools are told of a chart opening or closing. */
    void setAction(GameRowLogic::Action action, bool expanded)
    {
        expanded = expanded && action == GameRowLogic::Action::ToggleChart;
        const bool toggled = action == m_action && expanded != m_expanded;
        m_action = action;
        m_expanded = expanded;
        // Qt's bridge to the desktop bus passes few state changes on; the description tells too.
        if (toggled) {
            QAccessible::State changed;
            changed.expanded = true;
            changed.collapsed = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override { }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!pressesOnReturn(event, *this))
            QAbstractButton::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QAbstractButton::focusInEvent(event);
        parentWidget()->update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QAbstractButton::focusOutEvent(event);
        parentWidget()->update();
    }

private:
    GameRowLogic::Action m_action = GameRowLogic::Action::Nothing;
    bool m_expanded = false;
};

/**
 * What assistive tools read of a row: one button named for the whole game, which opens its
 * chart or its page, and says whether its chart is open. A row that does nothing is text.
 * The teams, scores and status inside it are that name's parts, not things of their own to
 * read again.
 */
class RowAccessible : public QAccessibleWidget
{
public:
    explicit RowAccessible(RowButton *button) : QAccessibleWidget(button, QAccessible::Button) { }

    QAccessible::Role role() const override { return pressable() ? QAccessible::Button : QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (button()->action() == GameRowLogic::Action::ToggleChart) {
            state.expandable = true;
            state.expanded = button()->isExpanded();
            state.collapsed = !button()->isExpanded();
        }
        return state;
    }

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override
    {
        return pressable() ? QStringList{pressAction()} + QAccessibleWidget::actionNames() : QStringList();
    }
    void doAction(const QString &actionName) override
    {
        if (!pressable())
            return;
        if (actionName == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    RowButton *button() const { return static_cast<RowButton *>(widget()); }
    bool pressable() const { return button()->action() != GameRowLogic::Action::Nothing; }
};

QAccessibleInterface *rowFactory(const QString &className, QObject *object)
{
    if (className == "QAbstractButton"_L1) {
        if (auto *button = dynamic_cast<RowButton *>(object))
            return new RowAccessible(button);
    }
    return nullptr;
}

} // namespace GameRowParts

using namespace GameRowParts;

GameRow::GameRow(ScoreModel &model, Game game, bool charted, std::optional<ScoreModel::OddsHistory> chartSeries,
                 ViewServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_game(std::move(game))
    , m_charted(charted)
    , m_chartSeries(std::move(chartSeries))
    , m_services(std::move(services))
    , m_card(new QVBoxLayout(this))
    , m_button(new RowButton(this))
    , m_away(new TeamLine(m_button))
    , m_home(new TeamLine(m_button))
    , m_status(new ElidedLabel(Fonts::weighted(Fonts::caption, QFont::Medium), Color::semantic(Color::Role::SecondaryLabel), m_button))
    , m_league(new ElidedLabel(Fonts::caption2, Color::semantic(Color::Role::TertiaryLabel), m_button))
    , m_lastPlay(new ElidedLabel(Fonts::caption2, Color::semantic(Color::Role::SecondaryLabel), this))
    , m_oddsLine(new QWidget(this))
    , m_chartGlyph(new SymbolIcon(u"chart.xyaxis.line"_s, Fonts::caption2.pixelSize, GameRowLogic::chartGlyphColor(charted), m_oddsLine))
{
    // Qt keeps one interface per widget from the first time it is asked for.
    static const bool accessible = (QAccessible::installFactory(rowFactory), true);
    Q_UNUSED(accessible);
    m_button->setObjectName(u"rowButton"_s);
    m_away->setObjectName(u"awayLine"_s);
    m_home->setObjectName(u"homeLine"_s);
    m_status->setObjectName(u"status"_s);
    m_league->setObjectName(u"league"_s);
    m_lastPlay->setObjectName(u"lastPlay"_s);
    m_oddsLine->setObjectName(u"oddsLine"_s);
    m_chartGlyph->setObjectName(u"chartGlyph"_s);

    m_card->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    m_card->setSpacing(cardSpacing);

    auto *label = new QHBoxLayout(m_button);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(labelSpacing);
    auto *teams = new QVBoxLayout;
    teams->setSpacing(teamsSpacing);
    teams->addWidget(m_away);
    teams->addWidget(m_home);
    // The teams take the width their names need first and the flexible space the rest: a
    // name elides only when the card lacks room for it.
    label->addLayout(teams);
    label->addItem(flexibleSpace(labelMinimumGap, labelSpacing));
    label->setStretch(1, 1);
    auto *status = new QVBoxLayout;
    status->setSpacing(statusSpacing);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_league->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The status column keeps its whole text; the names give way.
    m_status->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_league->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    status->addWidget(m_status);
    status->addWidget(m_league);
    label->addLayout(status);
    label->setAlignment(status, Qt::AlignVCenter);
    m_card->addWidget(m_button);

    m_lastPlay->setMaxLines(lastPlayLines);
    m_lastPlay->setContentsMargins(indent, 0, 0, 0);
    m_card->addWidget(m_lastPlay);

    auto *odds = new QHBoxLayout(m_oddsLine);
    odds->setContentsMargins(indent, 0, 0, 0);
    odds->setSpacing(oddsLineSpacing);
    odds->addStretch(1);
    odds->addWidget(m_chartGlyph, 0, Qt::AlignVCenter);
    // Not a control, the row toggles the chart; and nothing for a screen reader to say.
    m_chartGlyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chartGlyph->setAccessibilityHidden(true);
    m_card->addWidget(m_oddsLine);

    connect(m_button, &QAbstractButton::clicked, this, &GameRow::clicked);
    connect(&m_model, &ScoreModel::oddsChanged, this, &GameRow::refreshOdds);
    // Whether the alert holds depends on the tick time, the hold and the muting test too.
    for (auto signal : {&ScoreModel::highlightChanged, &ScoreModel::nowChanged, &ScoreModel::highlightHoldChanged,
                        &ScoreModel::presenceChanged, &ScoreModel::alertsDuringCallsChanged})
        connect(&m_model, signal, this, &GameRow::refreshAlert);

    m_odds = GameRowLogic::oddsOf(m_model.odds(), m_game.id);
    refreshGame();
}

GameRow::~GameRow() = default;

void GameRow::setGame(Game game)
{
    if (game == m_game)
        return;
    m_game = std::move(game);
    m_odds = GameRowLogic::oddsOf(m_model.odds(), m_game.id);
    refreshGame();
}

void GameRow::setCharted(bool charted)
{
    if (charted == m_charted)
        return;
    m_charted = charted;
    m_chartGlyph->setTint(GameRowLogic::chartGlyphColor(m_charted));
    refreshClick();
    refreshChart();
}

void GameRow::refreshGame()
{
    const bool highlighting = m_model.isHighlighting();
    m_away->set(m_game, m_game.away, GameRowLogic::isAlerting(m_game, m_game.away, highlighting, m_model.highlight()));
    m_home->set(m_game, m_game.home, GameRowLogic::isAlerting(m_game, m_game.home, highlighting, m_model.highlight()));
    m_status->setColor(GameRowLogic::statusColor(m_game));
    m_league->setText(GameRowLogic::leagueName(m_game));
    refreshTimes();

    const std::optional<QString> play = GameRowLogic::lastPlayText(m_game);
    m_lastPlay->setText(play.value_or(QString()));
    m_lastPlay->setToolTip(plainToolTip(play.value_or(QString())));
    m_lastPlay->setVisible(play.has_value());

    // Chips name the teams, so a new game redraws them even when the odds stayed.
    const std::vector<GameRowLogic::Chip> chips = GameRowLogic::chips(m_game, m_odds);
    auto *line = static_cast<QHBoxLayout *>(m_oddsLine->layout());
    while (m_chips.size() > chips.size()) {
        delete m_chips.back();
        m_chips.pop_back();
    }
    while (m_chips.size() < chips.size()) {
        auto *chip = new OddsChip(m_oddsLine);
        line->insertWidget(int(m_chips.size()), chip, 0, Qt::AlignVCenter);
        m_chips.push_back(chip);
    }
    for (size_t i = 0; i < chips.size(); ++i)
        m_chips[i]->set(chips[i]);
    m_oddsLine->setVisible(hasOdds());

    refreshClick();
    refreshChart();
    if (m_chart)
        m_chart->setGame(m_game);
}

void GameRow::refreshTimes()
{
    m_status->setText(GameRowLogic::status(m_game, m_services.clock->now()));
    const QString spoken = GameRowLogic::spokenGame(m_game, m_status->text(), m_league->text());
    if (spoken != m_button->accessibleName())
        m_button->setAccessibleName(spoken);
}

void GameRow::refreshOdds()
{
    const std::vector<Odds> &odds = GameRowLogic::oddsOf(m_model.odds(), m_game.id);
    if (odds == m_odds)
        return;
    m_odds = odds;
    refreshGame();
}

void GameRow::refreshAlert()
{
    const bool highlighting = m_model.isHighlighting();
    m_away->setAlerting(m_game.away, GameRowLogic::isAlerting(m_game, m_game.away, highlighting, m_model.highlight()));
    m_home->setAlerting(m_game.home, GameRowLogic::isAlerting(m_game, m_game.home, highlighting, m_model.highlight()));
}

void GameRow::refreshClick()
{
    // A row with nothing to do lets clicks through, shows no tooltip and is no stop for Tab.
    const GameRowLogic::Action action = GameRowLogic::action(hasOdds(), m_game);
    const bool idle = action == GameRowLogic::Action::Nothing;
    static_cast<RowButton *>(m_button)->setAction(action, m_charted);
    m_button->setAttribute(Qt::WA_TransparentForMouseEvents, idle);
    m_button->setFocusPolicy(idle ? Qt::NoFocus : Qt::TabFocus);
    const QString tooltip = GameRowLogic::tooltip(hasOdds(), m_charted, m_game);
    m_button->setToolTip(plainToolTip(tooltip));
    // Set, it is announced as it changes: what a press does next tells a reader the chart opened.
    if (m_button->accessibleDescription() != tooltip)
        m_button->setAccessibleDescription(tooltip);
}

void GameRow::refreshChart()
{
    const bool shows = GameRowLogic::showsChart(hasOdds(), m_charted);
    if (shows && !m_chart) {
        m_chart = new OddsChartView(m_model, m_game, m_chartSeries, m_services, this);
        m_card->addWidget(m_chart);
    } else if (!shows && m_chart) {
        delete m_chart;
        m_chart = nullptr;
    }
}

void GameRow::clicked()
{
    switch (GameRowLogic::action(hasOdds(), m_game)) {
    case GameRowLogic::Action::ToggleChart:
        Q_EMIT toggleChart();
        break;
    case GameRowLogic::Action::OpenLink:
        QDesktopServices::openUrl(*m_game.link);
        break;
    case GameRowLogic::Action::Nothing:
        break;
    }
}

void GameRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::semantic(Color::Role::QuaternaryFill).withOpacity(cardFillOpacity).resolved(palette()));
    painter.drawRoundedRect(QRectF(rect()), cardRadius, cardRadius);
    if (m_button->hasFocus())
        drawFocusOutline(painter, palette(), QRectF(rect()), cardRadius);
}

std::vector<QWidget *> GameRow::keyboardControls() const
{
    std::vector<QWidget *> controls{m_button};
    controls.insert(controls.end(), m_chips.begin(), m_chips.end());
    if (m_chart)
        controls.push_back(m_chart->keyboardControl());
    return controls;
}
