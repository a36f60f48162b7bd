#pragma once

#include "model/league.h"
#include "model/team.h"
#include "views/pickercontent.h"

#include <QAbstractButton>

/** A chip of the followed strip: a capsule with the league's name or the team's abbreviation and an "x". */
class FollowChip : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FollowChip)

public:
    explicit FollowChip(PickerContent::Chip chip, QWidget *parent = nullptr);

    const PickerContent::Chip &chip() const { return m_chip; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    PickerContent::Chip m_chip;
};

/** "All NFL games" with its mark; checked while the league is followed whole. */
class LeagueRow : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeagueRow)

public:
    explicit LeagueRow(League league, QWidget *parent = nullptr);

    const League &league() const { return m_league; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    League m_league;
};

/** One team with its colour bar, name, abbreviation and mark; checked while it is followed. */
class TeamRow : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TeamRow)

public:
    explicit TeamRow(Team team, QWidget *parent = nullptr);

    const Team &team() const { return m_team; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Team m_team;
};
