/*
 * Converts odds sources to and from their names, and hashes Odds and OddsPoint for Qt's hash
 * containers. The hashes cover the same fields the defaulted operator== compares, so equal values
 * hash alike.
 */
#include "odds.h"

#include "platform/hashing.h"

using namespace Qt::Literals::StringLiterals;

QString toString(Odds::Source source)
{
    switch (source) {
    case Odds::Source::Kalshi:
        return u"Kalshi"_s;
    case Odds::Source::Polymarket:
        return u"Polymarket"_s;
    }
    return {};
}

std::optional<Odds::Source> oddsSourceFromString(QStringView text)
{
    if (text == u"Kalshi")
        return Odds::Source::Kalshi;
    if (text == u"Polymarket")
        return Odds::Source::Polymarket;
    return std::nullopt;
}

size_t qHash(const Odds &odds, size_t seed) noexcept
{
    // The source hashes as its enum value, and the optional address goes through qHashOptional.
    return qHashMulti(seed, static_cast<int>(odds.source), odds.away, odds.home, qHashOptional(odds.url));
}

size_t qHash(const OddsPoint &point, size_t seed) noexcept
{
    return qHashMulti(seed, point.time, point.away);
}
