#pragma once

#include "model/league.h"
#include "model/team.h"
#include "views/viewservices.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <vector>

class LeagueRow;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ScoreModel;
class TeamRow;
class TextLabel;

/**
 * The team picker: follow and unfollow teams and whole leagues from a searchable list of
 * one offered league's teams, with a strip of chips of everything followed. Its league,
 * search and list start afresh with each picker.
 */
class TeamPickerView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TeamPickerView)

public:
    TeamPickerView(ScoreModel &model, ViewServices services, QWidget *parent = nullptr);
    ~TeamPickerView() override;

    /** The screen's width and the tallest it may be: the list gives up height, what stands above it keeps its own. */
    void setRoom(QSize room);

Q_SIGNALS:
    /** "Done" was pressed: back to the scores. */
    void done();
    /** The gear, shown while nothing is followed, was clicked. */
    void settingsRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    /** Tab goes through Done, the chips, the leagues, the search and the rows, as they read. */
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *buildHeader();
    QWidget *buildStrip();
    QWidget *buildControls();
    QWidget *buildList();
    /** Fills the list with the selected league's teams; a run for a league no longer selected leaves the list alone. */
    QCoro::Task<> load();
    void selectLeague(const League &league);
    void showFollowed();
    void showChips();
    void showList();
    void showMarks();

    ScoreModel &m_model;
    League m_league;
    std::vector<Team> m_teams;
    bool m_loading = false;
    QString m_query;

    TextLabel *m_title = nullptr;
    QPushButton *m_done = nullptr;
    /** The ways to the settings and out, shown while nothing is followed. */
    QWidget *m_gear = nullptr;
    QWidget *m_quit = nullptr;
    QWidget *m_strip = nullptr;
    QScrollArea *m_stripArea = nullptr;
    QWidget *m_chips = nullptr;
    QButtonGroup *m_leagues = nullptr;
    QLineEdit *m_search = nullptr;
    /** The list of teams and its stand-ins, the spinner and the message. */
    QWidget *m_list = nullptr;
    QWidget *m_spinner = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rows = nullptr;
    QLabel *m_message = nullptr;
    LeagueRow *m_leagueRow = nullptr;
    std::vector<TeamRow *> m_teamRows;
};
