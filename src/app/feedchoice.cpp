/*
 * Decides at start-up which scores feed to build, from inputs handed in. choose tries the public
 * balldontlie API only when the flag is set. Without the flag, or when no key is found, it falls
 * back to a configured private server, and none means ESPN. Each source function writes one log
 * line about its outcome, and budget turns per-minute limits from the environment into numbers
 * with a fallback.
 */
#include "feedchoice.h"

#include "platform/log.h"
#include "platform/textparsing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

/** A value of the Info dictionary as it is written there. */
QString jsonText(const QJsonValue &value)
{
    // QJsonDocument serialises only arrays and objects, so the value is wrapped in a one-element
    // array and the brackets are cut off: the number 8080 becomes "[8080]" and then "8080".
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

namespace FeedChoice {

qint64 budget(const QProcessEnvironment &environment, const QString &name, qint64 fallback)
{
    // A missing variable reads as an empty string, which does not parse, so it falls back like any
    // bad text: "abc" for the NFL gives 5.
    return TextParsing::decimalInteger(environment.value(name)).value_or(fallback);
}

std::optional<Balldontlie> balldontlieSource(const Inputs &inputs)
{
    // An unset callback, no key and an empty key are all treated alike, as no key.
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
    QString setting = u"QUENZO_SERVER"_s;
    QJsonValue value;
    // The environment wins even when the variable is set but empty, so an empty value can switch
    // off the Info dictionary's server. setting keeps the name that was used, for the log line.
    if (inputs.environment.contains(setting)) {
        value = inputs.environment.value(setting);
    } else {
        setting = u"QuenzoServer"_s;
        value = inputs.bundle.info().value(setting);
    }
    // Unset, or empty on purpose: an empty QUENZO_SERVER turns off the Info dictionary's server.
    if (value.isUndefined() || (value.isString() && value.toString().isEmpty()))
        return std::nullopt;
    // A non-string value, such as a number in the Info dictionary, is turned into JSON text only
    // so the log can show it; the check below still rejects it.
    const QString address = value.isString() ? value.toString() : jsonText(value);
    // Requests go to paths under this address, so it must name a web server.
    const QUrl url(address, QUrl::StrictMode);
    if (!value.isString() || !url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s)
        || url.host().isEmpty()) {
        Log::error("scores: %{public}s \"%{public}s\" is not an http(s) address; using ESPN", setting, address);
        return std::nullopt;
    }
    Log::notice("scores: Quenzo server %{public}s for NFL and NBA, ESPN for the rest", address);
    // A private server needs no key, and its budgets are fixed at 60 a minute for NFL and 30 for
    // NBA rather than read from the environment.
    return Balldontlie{address, std::nullopt, {{u"nfl"_s, 60}, {u"nba"_s, 30}}};
}

std::optional<Balldontlie> choose(bool balldontlieFlag, const Inputs &inputs)
{
    // Without a key the flag does not end the choice: the configured server is still tried next.
    if (balldontlieFlag) {
        if (std::optional<Balldontlie> chosen = balldontlieSource(inputs))
            return chosen;
    }
    return serverSource(inputs);
}

} // namespace FeedChoice
