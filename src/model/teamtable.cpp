/*
 * Expands two constant tables of team rows into the built-in team lists and the balldontlie id
 * maps. teams() turns a row array into Team values, and balldontlie() turns it into a map from
 * ESPN id to balldontlie id. builtIn() and balldontlieIds() each build their table once, on first
 * call, keyed by league id. Both read the same row arrays, so they list the same teams.
 */
#include "team.h"

// The built-in NFL and NBA teams: ESPN ids, abbreviations and colours, and the
// balldontlie id of each. Display names double as the names balldontlie games are
// matched by, so "LA Clippers" stays as balldontlie and ESPN write it.

using namespace Qt::Literals::StringLiterals;

namespace {

// One table line, all texts as compile-time UTF-16 literals, so the arrays are constexpr and no
// QString is built until first use.
struct Row
{
    // ESPN's id as a decimal string; the key of the per-league map that balldontlie() builds.
    const char16_t *id;
    const char16_t *abbreviation;
    const char16_t *displayName;
    const char16_t *shortName;
    // Six hexadecimal digits without "#", the form Team::color holds.
    const char16_t *color;
    const char16_t *altColor;
    // Not carried into Team; only balldontlie() reads it.
    qint64 balldontlieId;
};

// Rows are in display-name order, and teams() keeps row order, so a new row must be inserted in
// place to keep builtIn()'s lists sorted.
constexpr Row nflRows[] = {
    {u"22", u"ARI", u"Arizona Cardinals", u"Cardinals", u"a40227", u"ffffff", 33},
    {u"1", u"ATL", u"Atlanta Falcons", u"Falcons", u"a71930", u"000000", 27},
    {u"33", u"BAL", u"Baltimore Ravens", u"Ravens", u"29126f", u"000000", 6},
    {u"2", u"BUF", u"Buffalo Bills", u"Bills", u"00338d", u"d50a0a", 3},
    {u"29", u"CAR", u"Carolina Panthers", u"Panthers", u"0085ca", u"000000", 29},
    {u"3", u"CHI", u"Chicago Bears", u"Bears", u"0b1c3a", u"e64100", 24},
    {u"4", u"CIN", u"Cincinnati Bengals", u"Bengals", u"fb4f14", u"000000", 9},
    {u"5", u"CLE", u"Cleveland Browns", u"Browns", u"472a08", u"ff3c00", 8},
    {u"6", u"DAL", u"Dallas Cowboys", u"Cowboys", u"002a5c", u"b0b7bc", 19},
    {u"7", u"DEN", u"Denver Broncos", u"Broncos", u"0a2343", u"fc4c02", 15},
    {u"8", u"DET", u"Detroit Lions", u"Lions", u"0076b6", u"bbbbbb", 25},
    {u"9", u"GB", u"Green Bay Packers", u"Packers", u"204e32", u"ffb612", 22},
    {u"34", u"HOU", u"Houston Texans", u"Texans", u"021018", u"eb0028", 10},
    {u"11", u"IND", u"Indianapolis Colts", u"Colts", u"003b75", u"ffffff", 12},
    {u"30", u"JAX", u"Jacksonville Jaguars", u"Jaguars", u"007487", u"d7a22a", 13},
    {u"12", u"KC", u"Kansas City Chiefs", u"Chiefs", u"e31837", u"ffb612", 14},
    {u"13", u"LV", u"Las Vegas Raiders", u"Raiders", u"000000", u"a5acaf", 16},
    {u"24", u"LAC", u"Los Angeles Chargers", u"Chargers", u"0080c6", u"ffc20e", 17},
    {u"14", u"LAR", u"Los Angeles Rams", u"Rams", u"003594", u"ffd100", 32},
    {u"15", u"MIA", u"Miami Dolphins", u"Dolphins", u"008e97", u"fc4c02", 5},
    {u"16", u"MIN", u"Minnesota Vikings", u"Vikings", u"4f2683", u"ffc62f", 23},
    {u"17", u"NE", u"New England Patriots", u"Patriots", u"002a5c", u"c60c30", 1},
    {u"18", u"NO", u"New Orleans Saints", u"Saints", u"d3bc8d", u"000000", 26},
    {u"19", u"NYG", u"New York Giants", u"Giants", u"003c7f", u"c9243f", 20},
    {u"20", u"NYJ", u"New York Jets", u"Jets", u"115740", u"ffffff", 4},
    {u"21", u"PHI", u"Philadelphia Eagles", u"Eagles", u"06424d", u"000000", 18},
    {u"23", u"PIT", u"Pittsburgh Steelers", u"Steelers", u"000000", u"ffb612", 7},
    {u"25", u"SF", u"San Francisco 49ers", u"49ers", u"aa0000", u"b3995d", 30},
    {u"26", u"SEA", u"Seattle Seahawks", u"Seahawks", u"002a5c", u"69be28", 31},
    {u"27", u"TB", u"Tampa Bay Buccaneers", u"Buccaneers", u"bd1c36", u"3e3a35", 28},
    {u"10", u"TEN", u"Tennessee Titans", u"Titans", u"4495d2", u"001532", 11},
    {u"28", u"WSH", u"Washington Commanders", u"Commanders", u"5a1414", u"ffb612", 21},
};

// Ids such as "1" and abbreviations such as "ATL" appear in both tables, so every lookup is keyed
// by league id first.
constexpr Row nbaRows[] = {
    {u"1", u"ATL", u"Atlanta Hawks", u"Hawks", u"c8102e", u"fdb927", 1},
    {u"2", u"BOS", u"Boston Celtics", u"Celtics", u"008348", u"ffffff", 2},
    {u"17", u"BKN", u"Brooklyn Nets", u"Nets", u"000000", u"ffffff", 3},
    {u"30", u"CHA", u"Charlotte Hornets", u"Hornets", u"008ca8", u"1d1060", 4},
    {u"4", u"CHI", u"Chicago Bulls", u"Bulls", u"ce1141", u"000000", 5},
    {u"5", u"CLE", u"Cleveland Cavaliers", u"Cavaliers", u"860038", u"bc945c", 6},
    {u"6", u"DAL", u"Dallas Mavericks", u"Mavericks", u"0064b1", u"bbc4ca", 7},
    {u"7", u"DEN", u"Denver Nuggets", u"Nuggets", u"0e2240", u"fec524", 8},
    {u"8", u"DET", u"Detroit Pistons", u"Pistons", u"1d428a", u"c8102e", 9},
    {u"9", u"GS", u"Golden State Warriors", u"Warriors", u"fdb927", u"1d428a", 10},
    {u"10", u"HOU", u"Houston Rockets", u"Rockets", u"ce0e2d", u"000000", 11},
    {u"11", u"IND", u"Indiana Pacers", u"Pacers", u"0c2340", u"ffd520", 12},
    {u"12", u"LAC", u"LA Clippers", u"Clippers", u"12173f", u"c8102e", 13},
    {u"13", u"LAL", u"Los Angeles Lakers", u"Lakers", u"552583", u"fdb927", 14},
    {u"29", u"MEM", u"Memphis Grizzlies", u"Grizzlies", u"5d76a9", u"12173f", 15},
    {u"14", u"MIA", u"Miami Heat", u"Heat", u"98002e", u"000000", 16},
    {u"15", u"MIL", u"Milwaukee Bucks", u"Bucks", u"00471b", u"eee1c6", 17},
    {u"16", u"MIN", u"Minnesota Timberwolves", u"Timberwolves", u"266092", u"79bc43", 18},
    {u"3", u"NO", u"New Orleans Pelicans", u"Pelicans", u"0a2240", u"b4975a", 19},
    {u"18", u"NY", u"New York Knicks", u"Knicks", u"1d428a", u"f58426", 20},
    {u"25", u"OKC", u"Oklahoma City Thunder", u"Thunder", u"007ac1", u"ef3b24", 21},
    {u"19", u"ORL", u"Orlando Magic", u"Magic", u"0150b5", u"9ca0a3", 22},
    {u"20", u"PHI", u"Philadelphia 76ers", u"76ers", u"1d428a", u"e01234", 23},
    {u"21", u"PHX", u"Phoenix Suns", u"Suns", u"29127a", u"e56020", 24},
    {u"22", u"POR", u"Portland Trail Blazers", u"Trail Blazers", u"e03a3e", u"000000", 25},
    {u"23", u"SAC", u"Sacramento Kings", u"Kings", u"5a2d81", u"6a7a82", 26},
    {u"24", u"SA", u"San Antonio Spurs", u"Spurs", u"000000", u"c4ced4", 27},
    {u"28", u"TOR", u"Toronto Raptors", u"Raptors", u"d91244", u"000000", 28},
    {u"26", u"UTAH", u"Utah Jazz", u"Jazz", u"4e008e", u"79a3dc", 29},
    {u"27", u"WSH", u"Washington Wizards", u"Wizards", u"e31837", u"002b5c", 30},
};

// Takes the array by reference so that N, the row count, is deduced and used to reserve exactly.
template<size_t N>
std::vector<Team> teams(const Row (&rows)[N])
{
    std::vector<Team> out;
    out.reserve(N);
    for (const Row &row : rows) {
        // Arguments follow Team's field order: every built-in team gets both colours and no logo.
        out.push_back(Team{QString::fromUtf16(row.id), QString::fromUtf16(row.abbreviation), QString::fromUtf16(row.displayName),
                           QString::fromUtf16(row.shortName), QString::fromUtf16(row.color), QString::fromUtf16(row.altColor),
                           std::nullopt});
    }
    return out;
}

template<size_t N>
QHash<QString, qint64> balldontlie(const Row (&rows)[N])
{
    QHash<QString, qint64> out;
    out.reserve(N);
    // QHash::insert replaces an existing key, so a repeated ESPN id within one table would keep
    // its last row's balldontlie id.
    for (const Row &row : rows)
        out.insert(QString::fromUtf16(row.id), row.balldontlieId);
    return out;
}

} // namespace

const QHash<QString, std::vector<Team>> &Team::builtIn()
{
    // A function-local static, initialised once even under concurrent first calls; the returned
    // reference stays valid for the program's life.
    static const QHash<QString, std::vector<Team>> table = {
        {u"nfl"_s, teams(nflRows)},
        {u"nba"_s, teams(nbaRows)},
    };
    return table;
}

const QHash<QString, QHash<QString, qint64>> &Team::balldontlieIds()
{
    // Example: balldontlieIds()["nba"]["12"] gives 13, the row of LA Clippers.
    static const QHash<QString, QHash<QString, qint64>> table = {
        {u"nfl"_s, balldontlie(nflRows)},
        {u"nba"_s, balldontlie(nbaRows)},
    };
    return table;
}
