/*
 * Reads a start's argument list and skips its first entry, the program name. immediateAnswer looks
 * for a help or version request that ends the start at once. options picks out "--balldontlie" and
 * keeps every other argument in order. ignoredWarning formats the line written for each kept
 * argument. The functions share no state, and each returns a fresh value for the caller to print
 * or act on.
 */
#include "commandline.h"

#include "platform/log.h"

using namespace Qt::Literals::StringLiterals;

namespace CommandLine {

namespace {

QString help()
{
    // A raw string literal, so the backslash and $XDG_CONFIG_HOME reach the output as written, and
    // the text ends with a newline after its last line.
    return uR"(Usage: quenzo [--balldontlie] [--version] [-h | --help]

Quenzo follows live sports for the teams and leagues you pick: the current game
in a small status item at the top of the screen, alerts on scores, turnovers
and period breaks, and a popover with the day's games, win odds, a team picker
and settings.

Options:
  --balldontlie   NFL and NBA scores from the balldontlie API instead of ESPN
                  (needs an API key)
  --version       print the version and exit
  -h, --help      print this help and exit

Environment:
  BALLDONTLIE_API_KEY  the balldontlie API key; without it, the one stored with
                         secret-tool store --label=Quenzo service \
                           app.quenzo.Quenzo.balldontlie account api-key
  BALLDONTLIE_RPM_NFL  with --balldontlie, the most requests a minute for NFL
                       scores (default 5)
  BALLDONTLIE_RPM_NBA  with --balldontlie, the most requests a minute for NBA
                       scores (default 60)
  QUENZO_SERVER        address of a Quenzo server for NFL and NBA scores (used
                       without --balldontlie, or when no API key is found)
  QUENZO_CONFIG_DIR    the folder of the settings, by default
                       $XDG_CONFIG_HOME/quenzo (~/.config/quenzo when
                       XDG_CONFIG_HOME is not set)
  QUENZO_LOG_STDERR    1: copy the log, which goes to the systemd journal, to
                       stderr as well (it is copied when stderr is a terminal)
  QUENZO_DEBUG         any value but empty: write debug lines to the log too
  http_proxy           the proxy for http addresses (HTTP_PROXY is not read: a
                       web server's CGI programs let any client set it)
  https_proxy, HTTPS_PROXY
                       the proxy for https addresses
  all_proxy, ALL_PROXY the proxy for addresses whose variable above is unset
  no_proxy, NO_PROXY   hosts reached without a proxy, separated by commas:
                       names (with their subdomains), addresses, address
                       ranges such as 10.0.0.0/8, or * for all
)"_s;
}

} // namespace

std::optional<QString> immediateAnswer(const QStringList &arguments, const Bundle &bundle)
{
    // Index 0 is the program name. The first match returns, so "--version -h" prints the version
    // line and "-h --version" prints the help.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--help"_s || arguments[i] == u"-h"_s)
            return help();
        if (arguments[i] == u"--version"_s)
            return u"Quenzo "_s + bundle.version() + u" ("_s + bundle.buildNumber() + u")\n"_s;
    }
    // With no help or version request, the caller goes on to a normal run.
    return std::nullopt;
}

Options options(const QStringList &arguments)
{
    Options options;
    // Only an exact "--balldontlie" sets the flag. Repeating it changes nothing and never reaches
    // ignored, while any other argument, "-h" included, is appended in order.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--balldontlie"_s)
            options.balldontlie = true;
        else
            options.ignored.append(arguments[i]);
    }
    return options;
}

QString ignoredWarning(const QString &argument)
{
    // Escaped like a log line, so the warning stays one line whatever the argument holds.
    return Log::format("quenzo: ignoring unknown argument \"%{public}s\" (see quenzo --help)", {argument});
}

} // namespace CommandLine
