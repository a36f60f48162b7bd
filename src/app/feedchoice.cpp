#include "feedchoice.h"

#include "platform/log.h"
#include "platform/textparsing.h"

#include <QUrl>


using namespace Qt::Literals::StringLiterals;

namespace FeedChoice {

qint64 budget(const QProcessEnvironment &environment, const QString &name, qint64 fallback)
{
    return TextParsing::decimalInteger(environment.value(name)).value_or(fallback);
}

std::optional<Balldontlie> balldontlieSource(const Inputs &inputs)
{
    const std::optional<QString> key = inputs.storedKey ? inputs.storedKey() : std::nullopt;
    if (!key || key->isEmpty()) {
        Log::error("--balldontlie: no API key in the keychain or BALLDONTLIE_API_KEY; using ESPN");
        return std::nullopt;
    }
    const qint64 nfl = budget(inputs.environment, u"BALLDONTLIE_RPM_NFL"_s, 5);
    const qint64 nba = budget(inputs.environment, u"BALLDONTLIE_RPM_NBA"_s, 60);
    Log::notice("scores: BALLDONTLIE for NFL (%ld/min) and NBA (%ld/min), ESPN for the rest", nfl, nba);
    return Balldontlie{inputs.publicRoot, key, {{u"nfl"_s, nfl}, {u"nba"_s, nba}}};
}

std::optional<Balldontlie> serverSource(const Inputs &inputs)
{
    std::optional<QString> address;
    if (inputs.environment.contains(u"QUENZO_SERVER"_s))
        address = inputs.environment.value(u"QUENZO_SERVER"_s);
    else
        address = inputs.bundle.infoString(u"QuenzoServer"_s);
    if (!address || address->isEmpty())
        return std::nullopt;
    // Requests go to paths under this address, so it must name a web server.
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s) || url.host().isEmpty())
        return std::nullopt;
    Log::notice("scores: Quenzo server %{public}s for NFL and NBA, ESPN for the rest", *address);
    return Balldontlie{*address, std::nullopt, {{u"nfl"_s, 60}, {u"nba"_s, 30}}};
}

std::optional<Balldontlie> choose(bool balldontlieFlag, const Inputs &inputs)
{
    if (balldontlieFlag) {
        if (std::optional<Balldontlie> chosen = balldontlieSource(inputs))
            return chosen;
    }
    return serverSource(inputs);
}

} // namespace FeedChoice
