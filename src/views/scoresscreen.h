#pragma once

#include "services/scoremodel.h"
#include "views/viewservices.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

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
    /** The screen's width and the tallest it may be: the list gives up height, the header and the footer keep theirs. */
    void setRoom(QSize room);
    /**
     * Takes the keyboard as the screen comes up: to its first control when an assistive tool
     * follows it, to read what it lands on; else to the screen itself, unmarked, from which
     * Tab starts at the top.
     */
    void takeFocus();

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
    /** The name assistive tools read for a text that tells a time: the text, taken at most once a minute. */
    struct SpokenTime
    {
        std::optional<QDateTime> spokenAt;
        /** Gives `label` its text as its name when a minute has passed since the last one, or at once for `news`. */
        void follow(ElidedLabel &label, const QDateTime &now, bool news);
    };

    /** Retry, the rows and their chips, then the footer: the order Tab visits them, as they read. */
    [[nodiscard]] std::vector<QWidget *> keyboardControls() const;
    void refreshBell();
    void refreshError();
    /** The header's "… ago", the banner and the rows' start times, all counted from the clock. */
    void refreshTimes();

    ScoreModel &m_model;
    ViewServices m_services;
    SymbolIcon *m_bell = nullptr;
    SymbolIcon *m_errorMark = nullptr;
    ElidedLabel *m_updated = nullptr;
    QWidget *m_banner = nullptr;
    SymbolIcon *m_bannerSymbol = nullptr;
    ElidedLabel *m_bannerText = nullptr;
    TextButton *m_retry = nullptr;
    GameListView *m_list = nullptr;
    TextButton *m_teams = nullptr;
    QWidget *m_gear = nullptr;
    TextButton *m_quit = nullptr;
    /** Keeps the relative times current while the screen shows. */
    QTimer m_ticker;
    SpokenTime m_updatedSpoken;
    SpokenTime m_bannerSpoken;
    /** The banner's symbol and whether it counts from a last success: what changes its message. */
    QString m_bannerState;
};
