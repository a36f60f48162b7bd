#pragma once

#include "platform/bundle.h"

#include <QHash>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <optional>

/**
 * The start-up choice of the scores feed: the balldontlie API when the command line asks for
 * it and a key is found, else a private server with the same API when one is configured,
 * else ESPN. Its inputs are handed in, so every case can be tried without the machine's own.
 */
namespace FeedChoice {

/** Per-minute request budgets by league id ("nfl", "nba"). */
using Budgets = QHash<QString, qint64>;

/** A balldontlie feed to build: the public API with a key, or a private server without one. */
struct Balldontlie
{
    QString base;
    std::optional<QString> apiKey;
    Budgets requestsPerMinute;

    bool operator==(const Balldontlie &) const = default;
};

/** What the choice reads. */
struct Inputs
{
    QProcessEnvironment environment;
    /** The Info dictionary, for "QuenzoServer". */
    Bundle bundle;
    /** The root of the public balldontlie API. */
    QString publicRoot;
    /** The API key from the environment or the keychain, or none. */
    std::function<std::optional<QString>()> storedKey;
};

/**
 * A budget variable read as a decimal integer (optional sign, digits only, 64-bit range);
 * `fallback` when it is missing, empty or anything else.
 */
[[nodiscard]] qint64 budget(const QProcessEnvironment &environment, const QString &name, qint64 fallback);

/** The public API with the stored key and the budgets of the environment; none without a key. Logs its line. */
[[nodiscard]] std::optional<Balldontlie> balldontlieSource(const Inputs &inputs);

/**
 * The private server of "QUENZO_SERVER" (set but empty: none) or else of the Info
 * dictionary's "QuenzoServer"; none unless it is an http(s) address with a host. Logs its
 * line, or one that says ESPN is used instead of an address that is no such address.
 */
[[nodiscard]] std::optional<Balldontlie> serverSource(const Inputs &inputs);

/** The feed for this launch; none means ESPN. */
[[nodiscard]] std::optional<Balldontlie> choose(bool balldontlieFlag, const Inputs &inputs);

} // namespace FeedChoice
