#pragma once

#include "views/settingscontent.h"
#include "views/viewservices.h"

#include <QWidget>

#include <vector>

class FittedScrollArea;
class QAbstractButton;
class QComboBox;
class QPushButton;
class ScoreModel;
class SwitchButton;
class TextButton;
class Updater;

/**
 * The settings screen: alerts, the menu bar, the odds sources, opening at login and
 * updates, with the privacy page, the contact address and quitting below.
 */
class SettingsView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsView)

public:
    SettingsView(ScoreModel &model, ViewServices services, QWidget *parent = nullptr);
    ~SettingsView() override;

    /** The screen's width and the tallest it may be: the sections give up height, the header and the footer keep theirs. */
    void setRoom(QSize room);

Q_SIGNALS:
    /** "Done" was pressed: back to the scores. */
    void done();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct ModelSwitch
    {
        SettingsContent::Row row;
        SwitchButton *button;
    };

    QWidget *buildHeader();
    QWidget *buildSections();
    QWidget *buildFooter();
    QWidget *buildRow(const SettingsContent::Row &row);
    QWidget *buildControl(const SettingsContent::Row &row);
    void showModel();
    void showLogin();
    void showRotation();
    void switchLogin(bool on);

    ScoreModel &m_model;
    ViewServices m_services;
    Updater &m_updater;
    SettingsContent::LoginState m_login;
    bool m_autoUpdate = false;

    QPushButton *m_done = nullptr;
    FittedScrollArea *m_sections = nullptr;
    std::vector<ModelSwitch> m_modelSwitches;
    QComboBox *m_rotation = nullptr;
    SwitchButton *m_loginSwitch = nullptr;
    TextButton *m_approve = nullptr;
};
