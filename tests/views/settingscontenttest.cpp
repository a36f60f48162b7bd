/*
 * Tests the helpers behind the settings screen: the version line read from a bundle's info
 * dictionary, the four sections and their rows, the login note, the rotation menu, switch reads
 * and writes against a ScoreModel, edits to the odds-source set, the launch-at-login switch and
 * the footer links. Most tests call free functions directly. The ModelRows and LoginSwitch
 * fixtures supply a model over a temporary store and a fake login-item service, so writes can be
 * checked in UserDefaults, signal counts and call counters. ModelRows finds its rows through
 * sections(), so it tests the same rows the screen builds.
 */
#include "views/settingscontent.h"

#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/userdefaults.h"
#include "support/fakeloginitems.h"
#include "support/fakescoressource.h"
#include "support/temporaryhome.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using SettingsContent::Row;
using SettingsContent::RowKind;
using SettingsContent::Section;

namespace {

// One info dictionary and the version text expected from it; name identifies the case in test
// output.
struct VersionCase
{
    const char *name;
    QJsonObject info;
    QString expected;
};
QUENZO_PRINT_CASE_BY_NAME(VersionCase)

class VersionLine : public testing::TestWithParam<VersionCase>
{
};

TEST_P(VersionLine, ReadsTheInfoDictionary)
{
    // The bundle has no installed path, so only the info dictionary can affect the result.
    EXPECT_EQ(SettingsContent::version(Bundle(GetParam().info, std::nullopt)), GetParam().expected);
}

// Traced cases: both keys give short version then build in parentheses; a missing short version
// puts a placeholder before the build; a missing build drops the parentheses. Values that are not
// strings count as absent, so numeric 2.1 and 12 give the same result as no keys. Empty strings
// count as given, which yields a space and empty parentheses.
INSTANTIATE_TEST_SUITE_P(
    Settings, VersionLine,
    testing::Values(
        VersionCase{"BothKeys", {{u"CFBundleShortVersionString"_s, u"2.1"_s}, {u"CFBundleVersion"_s, u"12"_s}}, u"2.1 (12)"_s},
        VersionCase{"NoShortVersion", {{u"CFBundleVersion"_s, u"12"_s}}, u"dev (12)"_s},
        VersionCase{"NoKeys", {}, u"dev"_s},
        VersionCase{"NoBuildNumber", {{u"CFBundleShortVersionString"_s, u"2.1"_s}}, u"2.1"_s},
        VersionCase{"KeysThatAreNotText",
                    {{u"CFBundleShortVersionString"_s, 2.1}, {u"CFBundleVersion"_s, 12}},
                    u"dev"_s},
        VersionCase{"EmptyTextsCountAsGiven",
                    {{u"CFBundleShortVersionString"_s, u""_s}, {u"CFBundleVersion"_s, u""_s}},
                    u" ()"_s}));

/** The rows of a section as "title|detail|last|enabled" lines, for readable comparisons. */
std::vector<std::string> describe(const Section &section)
{
    // Absent detail prints as "-", the third field is "last" only on a section's final row, and
    // the fourth is "disabled" only for rows that cannot be used. So "X|-||" is a plain, enabled,
    // non-final row with no detail.
    std::vector<std::string> out;
    for (const Row &row : section.rows) {
        out.push_back(row.title.toStdString() + '|' + row.detail.value_or(u"-"_s).toStdString() + '|' +
                      (row.last ? "last" : "") + '|' + (row.enabled ? "" : "disabled"));
    }
    return out;
}

// With an installed copy and an updater every section is complete, and the final row of each
// section carries the last flag.
TEST(SettingsSections, TheFourCardsInOrderWithTheirRows)
{
    const std::vector<Section> sections =
        SettingsContent::sections({.installed = true, .hasUpdater = true, .version = u"2.1 (12)"_s});
    // ASSERT rather than EXPECT, so indexing sections 0 to 3 below cannot run past the end.
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[0].title, u"Alerts"_s);
    EXPECT_EQ(describe(sections[0]), (std::vector<std::string>{
                                         "Scoring plays|Touchdowns and field goals||",
                                         "Turnovers|Interceptions, fumbles, turnovers on downs||",
                                         "Quarter breaks|NBA end of quarter, halftime and final||",
                                         "Hold during calls|While your mic is on or your screen is mirrored|last|",
                                     }));
    EXPECT_EQ(sections[1].title, u"Top of the screen"_s);
    EXPECT_EQ(describe(sections[1]), (std::vector<std::string>{
                                         "Alert below a hidden item|When the top of the screen is too full to show Quenzo||",
                                         "Switch games every|-|last|",
                                     }));
    // The rotation row has no detail text and uses a menu control rather than a switch.
    EXPECT_EQ(sections[1].rows[1].control, SettingsContent::Control::RotationMenu);
    EXPECT_EQ(sections[2].title, u"Win odds"_s);
    EXPECT_EQ(describe(sections[2]), (std::vector<std::string>{"Kalshi|-||", "Polymarket|-|last|"}));
    // Both odds rows have the same kind and differ only in their source field, which is what rowOf
    // matches on.
    EXPECT_EQ(sections[2].rows[0].source, Odds::Source::Kalshi);
    EXPECT_EQ(sections[2].rows[1].source, Odds::Source::Polymarket);
    EXPECT_EQ(sections[3].title, u"General"_s);
    EXPECT_EQ(describe(sections[3]), (std::vector<std::string>{
                                         "Open at login|-||",
                                         "Update automatically|-||",
                                         "Version 2.1 (12)|-|last|",
                                     }));
    EXPECT_EQ(sections[3].rows[2].control, SettingsContent::Control::CheckNowButton);
}

// When the copy is not installed, General shrinks to one disabled row that carries the note, and
// that row takes the last flag.
TEST(SettingsSections, OutsideAnInstalledCopyOpenAtLoginIsTheOnlyGeneralRowAndCannotBeUsed)
{
    // Not installed means no updater either.
    const std::vector<Section> sections = SettingsContent::sections({.installed = false, .hasUpdater = false, .version = u"dev"_s});
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(describe(sections[3]),
              std::vector<std::string>{"Open at login|Available once Quenzo is installed|last|disabled"});
}

// Installed but without an updater, both update rows are dropped, so Open at login becomes last
// and has no note.
TEST(SettingsSections, WithoutAnUpdaterOpenAtLoginIsLast)
{
    const std::vector<Section> sections = SettingsContent::sections({.installed = true, .hasUpdater = false, .version = u"2.1"_s});
    EXPECT_EQ(describe(sections[3]), std::vector<std::string>{"Open at login|-|last|"});
}

// installedPath absent stands for a copy run from a build tree; note is the expected login note,
// or absent when none is shown.
struct NoteCase
{
    const char *name;
    std::optional<QString> installedPath;
    std::optional<QString> note;
};
QUENZO_PRINT_CASE_BY_NAME(NoteCase)

class LoginNote : public testing::TestWithParam<NoteCase>
{
};

// Only the presence of an installed path matters: both a system prefix and a home-folder prefix
// suppress the note.
TEST_P(LoginNote, OnlyACopyThatIsNotInstalledGetsTheNote)
{
    const Bundle bundle({}, GetParam().installedPath);
    EXPECT_EQ(SettingsContent::loginNote(bundle), GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(Settings, LoginNote,
                         testing::Values(NoteCase{"BuildTree", std::nullopt, u"Available once Quenzo is installed"_s},
                                         NoteCase{"InstalledInUsr", u"/usr"_s, std::nullopt},
                                         NoteCase{"InstalledInTheHomeFolder", u"/home/fan/.local"_s, std::nullopt}));

// rotationChoices holds seconds in menu order. rotationIndex returns a position only on an exact
// match, so 10 maps to index 2, while 12 and 7.5 map to no entry.
TEST(RotationMenu, OffersFourEntriesAndFindsNoneForOtherIntervals)
{
    std::vector<QString> labels;
    for (const double seconds : SettingsContent::rotationChoices)
        labels.push_back(SettingsContent::rotationLabel(seconds));
    EXPECT_EQ(labels, (std::vector<QString>{u"5 seconds"_s, u"7 seconds"_s, u"10 seconds"_s, u"15 seconds"_s}));
    EXPECT_EQ(SettingsContent::rotationIndex(10), 2);
    EXPECT_EQ(SettingsContent::rotationIndex(12), std::nullopt);
    EXPECT_EQ(SettingsContent::rotationIndex(7.5), std::nullopt);
}

/** A model without a store over a scripted feed. */
class ModelRows : public testing::Test
{
protected:
    // Scans the rows of a full installed configuration and returns the first one whose kind and
    // source both match. Because source defaults to nullopt, non-odds rows match only when their
    // source is empty. On a miss it records a non-fatal failure and returns a default Row, so the
    // test carries on.
    Row rowOf(RowKind kind, std::optional<Odds::Source> source = std::nullopt) const
    {
        for (const Section &section : SettingsContent::sections({.installed = true, .hasUpdater = true, .version = {}})) {
            for (const Row &row : section.rows) {
                if (row.kind == kind && row.source == source)
                    return row;
            }
        }
        ADD_FAILURE() << "no such row";
        return {};
    }

    // Members initialise in declaration order: the temporary home comes before the defaults that
    // use its config path, and defaults, source and clock all come before the model built from
    // them.
    TemporaryHome home;
    UserDefaults defaults{home.quenzoConfig()};
    FakeScoresSource source;
    FixedClock clock{QDateTime(QDate(2025, 1, 4), QTime(12, 0), Qt::UTC)};
    ScoreModel model{source, {}, &defaults, std::nullopt, clock};
};

// This switch is inverted: the model's default of false shows as on. Switching it off stores true
// under the alertsDuringCalls key.
TEST_F(ModelRows, HoldDuringCallsShowsOnForTheDefaultAndStoresTheOpposite)
{
    const Row hold = rowOf(RowKind::HoldDuringCalls);
    ASSERT_FALSE(model.alertsDuringCalls());
    EXPECT_TRUE(SettingsContent::isOn(hold, model));

    SettingsContent::setOn(hold, false, model);
    EXPECT_TRUE(model.alertsDuringCalls());
    EXPECT_FALSE(SettingsContent::isOn(hold, model));
    EXPECT_EQ(defaults.object(u"alertsDuringCalls"_s), UserDefaults::Value(true));
}

TEST_F(ModelRows, EachAlertSwitchWritesItsOwnSetting)
{
    // Each row kind is paired with the model getter it should drive, held as a member-function
    // pointer.
    const std::vector<std::pair<RowKind, bool (ScoreModel::*)() const>> rows = {
        {RowKind::AlertScores, &ScoreModel::alertScores},
        {RowKind::AlertTurnovers, &ScoreModel::alertTurnovers},
        {RowKind::AlertBreaks, &ScoreModel::alertBreaks},
        {RowKind::ShowPill, &ScoreModel::showPill},
    };
    // All four switches start on. Turning each one off must clear its own getter, called through
    // the pointer with .*, and must then read back as off.
    for (const auto &[kind, read] : rows) {
        const Row row = rowOf(kind);
        EXPECT_TRUE(SettingsContent::isOn(row, model)) << row.title.toStdString();
        SettingsContent::setOn(row, false, model);
        EXPECT_FALSE((model.*read)()) << row.title.toStdString();
        EXPECT_FALSE(SettingsContent::isOn(row, model)) << row.title.toStdString();
    }
}

// Turning both sources off leaves an empty set. Turning one back on must emit oddsEnabledChanged
// exactly once and must store only that source's name in the string array.
TEST_F(ModelRows, BothOddsSwitchesOffThenOneOnIsOneWriteOfOnlyThatSource)
{
    const Row kalshi = rowOf(RowKind::Odds, Odds::Source::Kalshi);
    const Row polymarket = rowOf(RowKind::Odds, Odds::Source::Polymarket);
    SettingsContent::setOn(kalshi, false, model);
    SettingsContent::setOn(polymarket, false, model);
    ASSERT_TRUE(model.oddsEnabled().empty());
    EXPECT_FALSE(SettingsContent::isOn(kalshi, model));
    EXPECT_FALSE(SettingsContent::isOn(polymarket, model));

    int changes = 0;
    // Connected after the two earlier writes, so only the final setOn is counted.
    QObject::connect(&model, &ScoreModel::oddsEnabledChanged, &model, [&changes] { ++changes; });
    SettingsContent::setOn(polymarket, true, model);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.oddsEnabled(), ScoreModel::SourceSet{Odds::Source::Polymarket});
    EXPECT_EQ(defaults.stringArray(u"oddsEnabled"_s), QStringList{u"Polymarket"_s});
    EXPECT_FALSE(SettingsContent::isOn(kalshi, model));
    EXPECT_TRUE(SettingsContent::isOn(polymarket, model));
}

// withSource is a pure edit of a set. Enabling adds the source to an empty set, disabling removes
// it from a set with both sources, and removing a source that is absent leaves the set unchanged.
TEST(OddsSet, OneSwitchInsertsOrRemovesOnlyItsSource)
{
    using Set = ScoreModel::SourceSet;
    EXPECT_EQ(SettingsContent::withSource({}, Odds::Source::Kalshi, true), Set{Odds::Source::Kalshi});
    EXPECT_EQ(SettingsContent::withSource({Odds::Source::Kalshi, Odds::Source::Polymarket}, Odds::Source::Kalshi, false),
              Set{Odds::Source::Polymarket});
    EXPECT_EQ(SettingsContent::withSource({Odds::Source::Polymarket}, Odds::Source::Kalshi, false),
              Set{Odds::Source::Polymarket});
}

// The bundle has an installed path, so the switch is usable. context() builds a fresh context from
// the members on every call, and LogCapture collects the log lines.
class LoginSwitch : public testing::Test
{
protected:
    LaunchAtLogin::Context context() { return {bundle, defaults, service}; }

    TemporaryHome home;
    UserDefaults defaults{home.quenzoConfig()};
    Bundle bundle{{}, u"/home/fan/.local"_s};
    FakeLoginItems service;
    LogCapture log;
};

TEST_F(LoginSwitch, ShowsWhatTheServiceReportsAfterEachUse)
{
    // LoginState's first field is the switch position and the second is set while approval is
    // pending. Each result is the service's state read back after the call.
    EXPECT_EQ(SettingsContent::loginState(context()), (SettingsContent::LoginState{false, false}));
    EXPECT_EQ(SettingsContent::switchLaunchAtLogin(true, context()), (SettingsContent::LoginState{true, false}));
    EXPECT_EQ(service.registerCalls, 1);
    EXPECT_EQ(SettingsContent::switchLaunchAtLogin(false, context()), (SettingsContent::LoginState{false, false}));
    EXPECT_EQ(service.unregisterCalls, 1);
    // After the switch has been used, the setUpKey flag is stored as true in defaults.
    EXPECT_TRUE(defaults.boolValue(QString::fromLatin1(LaunchAtLogin::setUpKey)));
}

// When registration fails, the switch reads off and the service's reason is logged after a fixed
// prefix.
TEST_F(LoginSwitch, AFailedRegistrationLeavesTheSwitchOff)
{
    service.registerFailure = LoginItemService::Failure{u"no autostart folder"_s};
    EXPECT_EQ(SettingsContent::switchLaunchAtLogin(true, context()), (SettingsContent::LoginState{false, false}));
    EXPECT_EQ(log.messages(), std::vector<QString>{u"launch at login register failed: no autostart folder"_s});
}

// Registration that needs approval reports off with the approval flag set, and a later fresh read
// reports the same state.
TEST_F(LoginSwitch, AnItemAwaitingApprovalShowsOffWithTheApprovalButton)
{
    service.registrationNeedsApproval = true;
    EXPECT_EQ(SettingsContent::switchLaunchAtLogin(true, context()), (SettingsContent::LoginState{false, true}));
    EXPECT_EQ(SettingsContent::loginState(context()), (SettingsContent::LoginState{false, true}));
}

TEST(FooterLinks, PrivacyPageAndContactAddress)
{
    // privacyUrl appends a privacy path to the root whether or not the root ends in a slash.
    EXPECT_EQ(SettingsContent::privacyUrl(u"https://quenzo.app"_s), QUrl(u"https://quenzo.app/privacy"_s));
    EXPECT_EQ(SettingsContent::privacyUrl(u"https://mirror.example/quenzo/"_s),
              QUrl(u"https://mirror.example/quenzo/privacy"_s));
    // contactUrl turns a bare address into a mailto URL.
    EXPECT_EQ(SettingsContent::contactUrl(u"hello@quenzo.app"_s), QUrl(u"mailto:hello@quenzo.app"_s));
}

// An empty setting counts as unset, so the built-in defaults come back; any other value is
// returned as given, including a loopback root with a port.
TEST(FooterLinks, HostsAreSettingsWithTheProductsDefaults)
{
    TemporaryHome home;
    home.set("QUENZO_WEB_ROOT", u""_s);
    home.set("QUENZO_CONTACT", u""_s);
    EXPECT_EQ(SettingsContent::webRoot(), u"https://quenzo.app"_s);
    EXPECT_EQ(SettingsContent::contactAddress(), u"hello@quenzo.app"_s);
    home.set("QUENZO_WEB_ROOT", u"http://127.0.0.1:8080"_s);
    home.set("QUENZO_CONTACT", u"support@example.org"_s);
    EXPECT_EQ(SettingsContent::webRoot(), u"http://127.0.0.1:8080"_s);
    EXPECT_EQ(SettingsContent::contactAddress(), u"support@example.org"_s);
}

} // namespace
