#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <vector>

/** A followable league: the sport family, its ESPN site-API path and scoreboard query. */
struct League
{
    /** The sport family that drives period labels, crunch time, turnovers and detection. */
    enum class Kind { Football, Basketball, CollegeBasketball, Hockey, Baseball, Soccer };

    QString id;
    QString name;
    QString path;
    Kind kind = Kind::Football;
    QString scoreboardQuery;

    bool operator==(const League &) const = default;

    /** The nine followable leagues, in their fixed order. */
    static const std::vector<League> &all();
    /** The leagues the team picker offers, in the order of all(): NFL, NBA. */
    static const std::vector<League> &offered();
    /** The ids of the offered leagues. */
    static constexpr std::array<QStringView, 2> offeredIds = {u"nfl", u"nba"};
    /** The league with exactly this id (case-sensitive), or nullptr. */
    static const League *byId(QStringView id);
};

size_t qHash(const League &league, size_t seed = 0) noexcept;
