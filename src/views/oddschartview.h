#pragma once

#include "model/game.h"
#include "services/scoremodel.h"
#include "views/oddschartlogic.h"
#include "views/viewservices.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class ElidedLabel;
class OddsChartPlot;
class QLabel;
class QTimer;

/**
 * How the win chances of one game moved: a legend row with the current or hovered
 * chances, one line per team and a caption naming the markets. Loads the history from the
 * model while shown, again every minute, unless a series was handed in.
 */
class OddsChartView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OddsChartView)

public:
    using Window = OddsChart::Window;
    using Side = OddsChart::Side;

    /** With `preloaded`, nothing is ever loaded. */
    OddsChartView(ScoreModel &model, Game game, std::optional<ScoreModel::OddsHistory> preloaded,
                  ViewServices services, QWidget *parent = nullptr);
    ~OddsChartView() override;

    const Game &game() const { return m_game; }
    /** Another game id restarts loading; the old game's history is dropped. */
    void setGame(Game game);
    /** The plot, which Tab reaches while it shows. */
    [[nodiscard]] QWidget *keyboardControl() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    /** The legend entry of one team. */
    struct LegendEntry
    {
        QWidget *dot = nullptr;
        ElidedLabel *abbreviation = nullptr;
        QLabel *chance = nullptr;
    };

    [[nodiscard]] const ScoreModel::OddsHistory &series() const;
    /** Recomputes the derived values with a fresh `now` and updates every child. */
    void refresh();
    void setHover(std::optional<QDateTime> hover);
    void startLoading();
    /** The reload timer's end: loads when the last load is a minute old by the clock, else waits the rest. */
    void reloadWhenDue();
    void stopLoading();
    QCoro::Task<> load();

    ScoreModel &m_model;
    Game m_game;
    const std::optional<ScoreModel::OddsHistory> m_preloaded;
    const ViewServices m_services;

    ScoreModel::OddsHistory m_fetched;
    bool m_loaded = false;
    /** When the last load came back, by the clock the model dates its cache with. */
    QDateTime m_loadedAt;
    std::optional<QDateTime> m_hover;
    // The blend of series(); only a new series blends again, a hover never does.
    std::vector<OddsPoint> m_blended;
    // Every stop bumps it, so a load that was asked for earlier drops its reply.
    quint64 m_generation = 0;
    QTimer *m_reload = nullptr;

    QLabel *m_title = nullptr;
    std::array<LegendEntry, 2> m_legend;
    OddsChartPlot *m_plot = nullptr;
    ElidedLabel *m_caption = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_spinner = nullptr;
};
