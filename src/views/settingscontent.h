#pragma once

#include "model/odds.h"
#include "services/launchatlogin.h"
#include "services/scoremodel.h"

#include <QString>
#include <QUrl>

#include <array>
#include <optional>
#include <vector>

class Bundle;

/**
 * What the settings screen shows and writes, worked out without widgets: its sections and
 * rows, the version line, the login note, what each switch shows and what switching it
 * writes.
 */
namespace SettingsContent {

/** Every row the screen can have. */
enum class RowKind {
    AlertScores,
    AlertTurnovers,
    AlertBreaks,
    HoldDuringCalls,
    ShowPill,
    RotateEvery,
    /** One per odds source; the row's `source` says which. */
    Odds,
    OpenAtLogin,
    UpdateAutomatically,
    Version,
};

enum class Control { Switch, RotationMenu, CheckNowButton };

struct Row
{
    RowKind kind;
    QString title;
    std::optional<QString> detail;
    Control control = Control::Switch;
    /** The row of an odds source. */
    std::optional<Odds::Source> source;
    /** Whether the user can use it. */
    bool enabled = true;
    /** The last row of its card has no divider below it. */
    bool last = false;

    bool operator==(const Row &) const = default;
};

struct Section
{
    QString title;
    std::vector<Row> rows;

    bool operator==(const Section &) const = default;
};

/** What the rows depend on besides the model. */
struct Environment
{
    /** The program is an installed copy (the counterpart of an application bundle). */
    bool installed = false;
    /** The updater has a controller, so the update rows show. */
    bool hasUpdater = false;
    /** The version line's text after "Version ". */
    QString version;
};

/** The four sections, "Alerts", "Top of the screen", "Win odds" and "General", in order. */
[[nodiscard]] std::vector<Section> sections(const Environment &environment);

/**
 * The version of the Info dictionary: "CFBundleShortVersionString" or "dev", then
 * " (" + "CFBundleVersion" + ")" when that is text.
 */
[[nodiscard]] QString version(const Bundle &bundle);

/** The note under "Open at login": absent for an installed copy. */
[[nodiscard]] std::optional<QString> loginNote(const Bundle &bundle);

/** The intervals the rotation menu offers, in seconds, in order. */
inline constexpr std::array<double, 4> rotationChoices = {5, 7, 10, 15};
/** "5 seconds" and so on. */
[[nodiscard]] QString rotationLabel(double seconds);
/** The menu entry of an interval; absent when the interval is none of the offered ones. */
[[nodiscard]] std::optional<int> rotationIndex(double seconds);

/** The switches' view state that platform services hold, not the model. */
struct LoginState
{
    /** The login item is enabled. */
    bool launchAtLogin = false;
    /** The login item waits for the user's approval. */
    bool needsApproval = false;

    bool operator==(const LoginState &) const = default;
};

/** The login item's state as its service reports it now. */
[[nodiscard]] LoginState loginState(const LaunchAtLogin::Context &context);
/**
 * Switches opening at login and reads the service's state again, so the switch shows what
 * the service did rather than what was asked.
 */
[[nodiscard]] LoginState switchLaunchAtLogin(bool on, const LaunchAtLogin::Context &context);

/** `sources` with `source` inserted (on) or removed (off). */
[[nodiscard]] ScoreModel::SourceSet withSource(ScoreModel::SourceSet sources, Odds::Source source, bool on);

/** What the switch of a model row shows ("Hold during calls" shows the opposite of its setting). */
[[nodiscard]] bool isOn(const Row &row, const ScoreModel &model);
/** Writes a model row's switch: one write of the property it shows. */
void setOn(const Row &row, bool on, ScoreModel &model);

/** The privacy page under the product's web root. */
[[nodiscard]] QUrl privacyUrl(const QString &webRoot);
/** A "mailto:" address. */
[[nodiscard]] QUrl contactUrl(const QString &address);
/** QUENZO_WEB_ROOT when set and not empty, else the product's web site. */
[[nodiscard]] QString webRoot();
/** QUENZO_CONTACT when set and not empty, else the product's contact address. */
[[nodiscard]] QString contactAddress();

} // namespace SettingsContent
