#pragma once

#include "platform/gui/popoverwindow.h"
#include "services/scoremodel.h"
#include "views/popoverlogic.h"
#include "views/viewservices.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class ScoresScreen;

/**
 * The root of the popover: the team picker, the settings or the scores screen, and which
 * game's odds chart is open. A fixed width; its height follows its content.
 */
class PopoverView : public QWidget, public PopoverContent
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopoverView)

public:
    static constexpr int fixedWidth = 340;

    explicit PopoverView(ScoreModel &model, ViewServices services = {}, QWidget *parent = nullptr);
    ~PopoverView() override;

    PopoverLogic::Screen screen() const { return m_screen; }
    /** The id of the game whose chart is open; kept while that game is away from the list. */
    const std::optional<QString> &charted() const { return m_charted; }
    /**
     * As the popover opens: the scores, which polls have changed meanwhile, take the keyboard
     * at their top; the picker and the settings get it back where it was.
     */
    void takeFocus(QWidget *hadFocus) override;
    /** The screen shown keeps within `height`: the list, the settings' sections or the picker's teams give up height. */
    void setRoom(int height) override;

protected:
    bool event(QEvent *event) override;

private:
    void showScreen();
    void setPicking(bool picking);
    void setSettings(bool settings);
    void toggleChart(const QString &gameId);
    /** Gives the keyboard to the screen now shown. */
    void moveFocus();
    void fitHeight();

    ScoreModel &m_model;
    ViewServices m_services;
    int m_room = QWIDGETSIZE_MAX;
    bool m_picking = false;
    bool m_settings = false;
    bool m_settingsFromPicker = false;
    std::optional<QString> m_charted;
    PopoverLogic::Screen m_screen = PopoverLogic::Screen::Scores;
    ScoresScreen *m_scores;
    QWidget *m_picker = nullptr;
    QWidget *m_settingsView = nullptr;
    /** The scores screen's control that had the keyboard when another screen opened. */
    QPointer<QWidget> m_scoresFocus;
};
