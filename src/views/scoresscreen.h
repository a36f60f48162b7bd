#pragma once

#include "services/scoremodel.h"
#include "views/viewservices.h"

#include <QTimer>
#include <QWidget>

#include <optional>

class ElidedLabel;
class GameListView;
class SymbolIcon;
class TextButton;

/**
 * The popover's scores screen: header with the product name, the muted bell, the error
 * mark and the time of the last update; the connection banner; the game list; the footer
 * with the ways to the picker, the settings and out.
 */
class ScoresScreen : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoresScreen)

public:
    ScoresScreen(ScoreModel &model, ViewServices services, int width, QWidget *parent = nullptr);
    ~ScoresScreen() override;

    GameListView *gameList() const { return m_list; }

Q_SIGNALS:
    /** "Teams…" was clicked. */
    void teamsRequested();
    /** The gear was clicked. */
    void settingsRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    /** Tab goes through the banner, the rows and their chips, then the footer, as they read. */
    bool focusNextPrevChild(bool next) override;

private:
    void refreshBell();
    void refreshError();
    /** The header's "… ago", the banner and the rows' start times, all counted from the clock. */
    void refreshTimes();

    ScoreModel &m_model;
    ViewServices m_services;
    SymbolIcon *m_bell;
    SymbolIcon *m_errorMark;
    ElidedLabel *m_updated;
    QWidget *m_banner;
    SymbolIcon *m_bannerSymbol;
    ElidedLabel *m_bannerText;
    TextButton *m_retry;
    GameListView *m_list;
    TextButton *m_teams = nullptr;
    QWidget *m_gear = nullptr;
    TextButton *m_quit = nullptr;
    /** Keeps the relative times current while the screen shows. */
    QTimer m_ticker;
};
