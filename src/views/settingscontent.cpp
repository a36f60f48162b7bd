/*
 * Builds the settings screen's content as plain data and maps its switches onto the model, so the
 * view only lays out and wires what these functions return. `sections` assembles `Row` values
 * through the local `row` and `section` helpers, which set each row's defaults and mark each
 * card's final row. `isOn` and `setOn` are the read and write sides of the same rows and switch
 * over the same `RowKind` cases. The version text and login note come from the bundle. The links
 * come from service settings with built-in fallbacks, and no state is kept between calls.
 */
#include "settingscontent.h"

#include "platform/bundle.h"
#include "platform/servicesetting.h"

using namespace Qt::Literals::StringLiterals;

namespace SettingsContent {

namespace {

// Every row starts enabled, with no odds source and not last; `section` and `sections` adjust
// those fields afterwards.
Row row(RowKind kind, QString title, std::optional<QString> detail, Control control = Control::Switch)
{
    return Row{kind, std::move(title), std::move(detail), control, std::nullopt, true, false};
}

QString notInstalledNote()
{
    return u"Available once Quenzo is installed"_s;
}

// Only the final row is marked, so the view draws dividers between rows but none below the card;
// an empty section stays empty with nothing marked.
Section section(QString title, std::vector<Row> rows)
{
    if (!rows.empty())
        rows.back().last = true;
    return Section{std::move(title), std::move(rows)};
}

} // namespace

std::vector<Section> sections(const Environment &environment)
{
    std::vector<Section> out;
    out.push_back(section(u"Alerts"_s,
                          {
                              row(RowKind::AlertScores, u"Scoring plays"_s, u"Touchdowns and field goals"_s),
                              row(RowKind::AlertTurnovers, u"Turnovers"_s, u"Interceptions, fumbles, turnovers on downs"_s),
                              row(RowKind::AlertBreaks, u"Quarter breaks"_s, u"NBA end of quarter, halftime and final"_s),
                              row(RowKind::HoldDuringCalls, u"Hold during calls"_s,
                                  u"While your mic is on or your screen is mirrored"_s),
                          }));
    out.push_back(section(u"Top of the screen"_s,
                          {
                              row(RowKind::ShowPill, u"Alert below a hidden item"_s,
                                  u"When the top of the screen is too full to show Quenzo"_s),
                              row(RowKind::RotateEvery, u"Switch games every"_s, std::nullopt, Control::RotationMenu),
                          }));

    std::vector<Row> odds;
    // One switch row per odds source, in `allSources` order, with the source stored so `isOn` and
    // `setOn` know which set member the row stands for.
    for (const Odds::Source source : Odds::allSources) {
        Row oddsRow = row(RowKind::Odds, toString(source), std::nullopt);
        oddsRow.source = source;
        odds.push_back(std::move(oddsRow));
    }
    out.push_back(section(u"Win odds"_s, std::move(odds)));

    std::vector<Row> general;
    // An uninstalled copy shows the row disabled and carrying the note; an installed copy has no
    // detail and can be switched.
    Row login = row(RowKind::OpenAtLogin, u"Open at login"_s,
                    environment.installed ? std::nullopt : std::optional<QString>(notInstalledNote()));
    login.enabled = environment.installed;
    general.push_back(std::move(login));
    // Without an updater controller, General holds only the login row, so that row is the one
    // marked last.
    if (environment.hasUpdater) {
        general.push_back(row(RowKind::UpdateAutomatically, u"Update automatically"_s, std::nullopt));
        general.push_back(row(RowKind::Version, u"Version "_s + environment.version, std::nullopt, Control::CheckNowButton));
    }
    out.push_back(section(u"General"_s, std::move(general)));
    return out;
}

QString version(const Bundle &bundle)
{
    // Short version "1.2" with build "45" gives "1.2 (45)"; with no short version but build "45"
    // it gives "dev (45)"; with neither, just "dev".
    QString text = bundle.infoString(u"CFBundleShortVersionString"_s).value_or(u"dev"_s);
    if (const std::optional<QString> build = bundle.infoString(u"CFBundleVersion"_s))
        text += u" ("_s + *build + u')';
    return text;
}

std::optional<QString> loginNote(const Bundle &bundle)
{
    if (bundle.isInstalled())
        return std::nullopt;
    return notInstalledNote();
}

QString rotationLabel(double seconds)
{
    // The cast truncates toward zero, so 7.9 reads "7 seconds".
    return QString::number(static_cast<long long>(seconds)) + u" seconds"_s;
}

std::optional<int> rotationIndex(double seconds)
{
    // Doubles are compared exactly: 7 finds index 1, while 7.5 finds nothing.
    for (size_t i = 0; i < rotationChoices.size(); ++i) {
        if (rotationChoices[i] == seconds)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

LoginState loginState(const LaunchAtLogin::Context &context)
{
    const LoginItemService::Status status = LaunchAtLogin::status(context);
    // Any other status reads as both flags off.
    return {status == LoginItemService::Status::Enabled, status == LoginItemService::Status::RequiresApproval};
}

LoginState switchLaunchAtLogin(bool on, const LaunchAtLogin::Context &context)
{
    // The state is read back after setting rather than taken from `on`, so a request the service
    // refused or deferred shows as it stands.
    LaunchAtLogin::set(on, context);
    return loginState(context);
}

ScoreModel::SourceSet withSource(ScoreModel::SourceSet sources, Odds::Source source, bool on)
{
    if (on)
        sources.insert(source);
    else
        sources.erase(source);
    return sources;
}

bool isOn(const Row &row, const ScoreModel &model)
{
    // Rows whose control does not write the model read as off.
    switch (row.kind) {
    case RowKind::AlertScores:
        return model.alertScores();
    case RowKind::AlertTurnovers:
        return model.alertTurnovers();
    case RowKind::AlertBreaks:
        return model.alertBreaks();
    case RowKind::HoldDuringCalls:
        // The switch means holding alerts, so it is on when alerts during calls are off; `setOn`
        // writes the inverse the same way.
        return !model.alertsDuringCalls();
    case RowKind::ShowPill:
        return model.showPill();
    case RowKind::Odds:
        // An odds row without a source reads as off.
        return row.source && model.oddsEnabled().contains(*row.source);
    case RowKind::RotateEvery:
    case RowKind::OpenAtLogin:
    case RowKind::UpdateAutomatically:
    case RowKind::Version:
        break;
    }
    return false;
}

void setOn(const Row &row, bool on, ScoreModel &model)
{
    switch (row.kind) {
    case RowKind::AlertScores:
        model.setAlertScores(on);
        break;
    case RowKind::AlertTurnovers:
        model.setAlertTurnovers(on);
        break;
    case RowKind::AlertBreaks:
        model.setAlertBreaks(on);
        break;
    case RowKind::HoldDuringCalls:
        model.setAlertsDuringCalls(!on);
        break;
    case RowKind::ShowPill:
        model.setShowPill(on);
        break;
    case RowKind::Odds:
        // An odds row without a source writes nothing; otherwise the whole set is rebuilt and
        // written in one call.
        if (row.source)
            model.setOddsEnabled(withSource(model.oddsEnabled(), *row.source, on));
        break;
    case RowKind::RotateEvery:
    case RowKind::OpenAtLogin:
    case RowKind::UpdateAutomatically:
    case RowKind::Version:
        break;
    }
}

QUrl privacyUrl(const QString &webRoot)
{
    QString root = webRoot;
    // A root given with its trailing slash still makes one "/privacy".
    while (root.endsWith(u'/'))
        root.chop(1);
    return QUrl(root + u"/privacy"_s);
}

QUrl contactUrl(const QString &address)
{
    return QUrl(u"mailto:"_s + address);
}

QString webRoot()
{
    return ServiceSetting::value("QUENZO_WEB_ROOT", u"https://quenzo.app"_s);
}

QString contactAddress()
{
    return ServiceSetting::value("QUENZO_CONTACT", u"hello@quenzo.app"_s);
}

} // namespace SettingsContent
