#pragma once

#include "model/game.h"
#include "model/odds.h"
#include "services/scoremodel.h"
#include "views/viewservices.h"

#include <QWidget>

#include <optional>
#include <vector>

class OddsChartView;
class QAbstractButton;
class QVBoxLayout;
class SymbolIcon;
class ElidedLabel;

namespace GameRowParts {
class TeamLine;
class OddsChip;
} // namespace GameRowParts

/**
 * The card of one game in the popover: both teams with colour bars, names and scores,
 * the status and league, a live football game's last play and the markets' win chances.
 * A click opens or closes the odds chart when the game has odds, else opens its page.
 * It follows the model's odds and alert by itself; its game and chart state come from
 * the list that holds it.
 */
class GameRow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameRow)

public:
    GameRow(ScoreModel &model, Game game, bool charted, std::optional<ScoreModel::OddsHistory> chartSeries,
            ViewServices services, QWidget *parent = nullptr);
    ~GameRow() override;

    const Game &game() const { return m_game; }
    /** Updates what changed in place; an open chart stays open. */
    void setGame(Game game);
    bool isCharted() const { return m_charted; }
    void setCharted(bool charted);

    /** Whether the model holds odds for this game. */
    bool hasOdds() const { return !m_odds.empty(); }
    /** The open chart; none while closed or without odds. */
    OddsChartView *chart() const { return m_chart; }
    /** Takes the status again from the clock: a start time loses its weekday at midnight. */
    void refreshTimes();
    /** The row itself, its chips and its open chart, in the order Tab visits them. */
    [[nodiscard]] std::vector<QWidget *> keyboardControls() const;

Q_SIGNALS:
    /** The user asked to open or close this row's chart. */
    void toggleChart();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshGame();
    void refreshOdds();
    void refreshAlert();
    void refreshClick();
    void refreshChart();
    void clicked();

    ScoreModel &m_model;
    Game m_game;
    bool m_charted;
    std::optional<ScoreModel::OddsHistory> m_chartSeries;
    ViewServices m_services;
    std::vector<Odds> m_odds;

    QVBoxLayout *m_card;
    QAbstractButton *m_button;
    GameRowParts::TeamLine *m_away;
    GameRowParts::TeamLine *m_home;
    ElidedLabel *m_status;
    ElidedLabel *m_league;
    ElidedLabel *m_lastPlay;
    QWidget *m_oddsLine;
    std::vector<GameRowParts::OddsChip *> m_chips;
    SymbolIcon *m_chartGlyph;
    OddsChartView *m_chart = nullptr;
};
