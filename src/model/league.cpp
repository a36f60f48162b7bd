/*
 * Holds the fixed table of followable leagues and the lookups over it. all() builds the table
 * once, on first call, as a function-local static and hands out references to it. offered()
 * filters that table by offeredIds once, keeping all()'s order, and byId scans all() linearly, so
 * the pointers and references it returns stay valid for the program's life.
 */
#include "league.h"

#include <QHashFunctions>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

const std::vector<League> &League::all()
{
    static const std::vector<League> leagues = {
        {u"nfl"_s, u"NFL"_s, u"football/nfl"_s, Kind::Football, {}},
        {u"nba"_s, u"NBA"_s, u"basketball/nba"_s, Kind::Basketball, {}},
        {u"nhl"_s, u"NHL"_s, u"hockey/nhl"_s, Kind::Hockey, {}},
        {u"mlb"_s, u"MLB"_s, u"baseball/mlb"_s, Kind::Baseball, {}},
        {u"wnba"_s, u"WNBA"_s, u"basketball/wnba"_s, Kind::Basketball, {}},
        {u"cfb"_s, u"College Football"_s, u"football/college-football"_s, Kind::Football, u"groups=80&limit=300"_s},
        {u"mcbb"_s, u"Men's College Basketball"_s, u"basketball/mens-college-basketball"_s, Kind::CollegeBasketball,
         u"groups=50&limit=400"_s},
        {u"epl"_s, u"Premier League"_s, u"soccer/eng.1"_s, Kind::Soccer, {}},
        {u"mls"_s, u"MLS"_s, u"soccer/usa.1"_s, Kind::Soccer, {}},
    };
    return leagues;
}

const std::vector<League> &League::offered()
{
    static const std::vector<League> leagues = [] {
        std::vector<League> out;
        for (const League &league : all()) {
            // A league named in offeredIds but missing from all() is never added, and the filter
            // runs only on the first call.
            if (std::find(offeredIds.begin(), offeredIds.end(), QStringView(league.id)) != offeredIds.end())
                out.push_back(league);
        }
        return out;
    }();
    return leagues;
}

const League *League::byId(QStringView id)
{
    for (const League &league : all()) {
        // Exact, case-sensitive comparison; the first match in all()'s order wins.
        if (league.id == id)
            return &league;
    }
    return nullptr;
}

size_t qHash(const League &league, size_t seed) noexcept
{
    // Hashes every field that operator== compares, so equal leagues hash equally.
    return qHashMulti(seed, league.id, league.name, league.path, static_cast<int>(league.kind), league.scoreboardQuery);
}
