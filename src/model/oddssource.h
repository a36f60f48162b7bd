#pragma once

#include "model/game.h"
#include "model/odds.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <vector>

/**
 * An odds feed. Operations never fail: a feed logs its failures and leaves the affected
 * games out. Implementations hold no state but their source, so one instance may serve
 * any number of concurrent calls.
 */
class OddsSource
{
public:
    virtual ~OddsSource() = default;

    /** The market; stamped on every Odds the feed returns. */
    virtual Odds::Source source() const = 0;
    /** Current odds keyed by game id, for the games the market could match and price. */
    virtual QCoro::Task<QHash<QString, Odds>> odds(std::vector<Game> games) const = 0;
    /** The away side's thinned price history from `since` to now; empty when unmatched. */
    virtual QCoro::Task<std::vector<OddsPoint>> history(Game game, QDateTime since) const = 0;
};
