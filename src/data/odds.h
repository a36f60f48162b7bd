#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <array>
#include <optional>

/** The win chances of one game as one market prices them; away + home = 1. */
struct Odds
{
    /** Which market a value comes from. */
    enum class Source { Kalshi, Polymarket };

    /** Every source, in the order of a game's odds list and of the chart. */
    static constexpr std::array<Source, 2> allSources = {Source::Kalshi, Source::Polymarket};

    Source source = Source::Kalshi;
    double away = 0.5;
    double home = 0.5;
    /** The market's page for the game. */
    std::optional<QUrl> url;

    bool operator==(const Odds &) const = default;
};

/** "Kalshi" or "Polymarket": the shown name and the stored form. */
[[nodiscard]] QString toString(Odds::Source source);
/** Exactly "Kalshi" or "Polymarket" (case-sensitive); anything else is absent. */
[[nodiscard]] std::optional<Odds::Source> oddsSourceFromString(QStringView text);

size_t qHash(const Odds &odds, size_t seed = 0) noexcept;

/** One point of an away-side win-chance history. */
struct OddsPoint
{
    QDateTime time;
    double away = 0.5;

    bool operator==(const OddsPoint &) const = default;
};

size_t qHash(const OddsPoint &point, size_t seed = 0) noexcept;
