#pragma once

// Readable odds values in GoogleTest's failure messages; header-only so only tests that
// link the data library depend on it.

#include "model/odds.h"

#include <ostream>

inline void PrintTo(const Odds &odds, std::ostream *out)
{
    *out << toString(odds.source).toStdString() << ' ' << odds.away << '/' << odds.home << ' '
         << (odds.url ? odds.url->toString().toStdString() : std::string("(no url)"));
}

inline void PrintTo(const OddsPoint &point, std::ostream *out)
{
    *out << point.time.toString(Qt::ISODate).toStdString() << '=' << point.away;
}
