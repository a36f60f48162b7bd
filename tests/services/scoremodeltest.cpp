/*
 * Checks the score model's settings side. It covers how construction reads each key from the user
 * defaults store, falling back silently on the wrong kind and writing nothing. It covers how
 * setters announce only real differences, and which setters store values or force a poll or
 * schedule fetch. It also covers the follow toggles, the team list cache, and what a relaunch
 * reads back. Each test builds models on a store in a temporary folder with a fixed clock; reread
 * opens a fresh store on that folder, and ChangeRecorder captures property notices in order.
 */
#include "services/scoremodel.h"

#include "platform/log.h"
#include "platform/userdefaults.h"
#include "support/awaittask.h"
#include "support/fakeoddssource.h"
#include "support/fakescoressource.h"
#include "support/samplegames.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Quiet NaN, used to feed not-a-number to setters and to the store; it compares unequal even to
// itself.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Gives empty bytes when the file cannot be opened, so a store file that does not exist compares
// as empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper returns from the helper only; the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The result of byId is dereferenced without a check, so only ids the league table knows may be
// passed.
const League &league(const char *id)
{
    return *League::byId(QString::fromLatin1(id));
}

// Wraps Sample::team in a FollowedTeam, built from plain C strings.
FollowedTeam followedTeam(const char *leagueId, const char *teamId, const char *abbreviation)
{
    return FollowedTeam{QString::fromLatin1(leagueId), Sample::team(QString::fromLatin1(teamId), QString::fromLatin1(abbreviation))};
}

/** Records, in order, the name of every tracked property that announces a change. */
class ChangeRecorder : public QObject
{
    Q_OBJECT

public:
    // For every property the model declares itself, starting at propertyOffset, the notify signal
    // index is mapped to the property's name and the signal is connected to record. record can
    // then name the property from senderSignalIndex.
    explicit ChangeRecorder(ScoreModel &model)
    {
        const QMetaObject *meta = model.metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            m_names.insert(property.notifySignalIndex(), QString::fromLatin1(property.name()));
            connect(&model, property.notifySignal(), this, slot);
        }
    }

    // Property names in arrival order; repeated notices appear repeatedly.
    QStringList changes;

public Q_SLOTS:
    // senderSignalIndex is only meaningful during a call made by a signal, which is how this slot
    // runs.
    void record() { changes << m_names.value(senderSignalIndex()); }

private:
    // Notify signal index to property name.
    QHash<int, QString> m_names;
};

class ScoreModelTest : public ::testing::Test
{
protected:
    QString storePath() const { return folder.filePath(u"defaults.json"_s); }

    /** A store read from this file text, as at a launch. */
    void launchWithFile(const QByteArray &text)
    {
        // Recreating the store after writing makes it load this text, as a launch would, so the
        // next model sees it.
        writeFile(storePath(), text);
        defaults = std::make_unique<UserDefaults>(folder.path());
    }

    // With nullopt the model reads its followed teams from the store; a given vector is used
    // instead of the store's list. Both fake odds sources are passed.
    std::unique_ptr<ScoreModel> makeModel(std::optional<std::vector<FollowedTeam>> followed = std::nullopt)
    {
        return std::make_unique<ScoreModel>(source, std::vector<OddsSource *>{&kalshi, &polymarket}, defaults.get(),
                                            std::move(followed), clock);
    }

    /** The store as the next launch will read it. */
    UserDefaults reread() const { return UserDefaults(folder.path()); }

    // folder is declared before defaults, so it exists by the time the store built on its path is
    // initialised.
    QTemporaryDir folder;
    FakeScoresSource source;
    FakeOddsSource kalshi{Odds::Source::Kalshi};
    FakeOddsSource polymarket{Odds::Source::Polymarket};
    // The fixed clock's instant; later lies five minutes after it and serves as a far next poll or
    // schedule time for the steps to reset.
    FixedClock clock{Sample::utc(2026, 12, 13, 18, 0)};
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(folder.path());
    const QDateTime later = Sample::utc(2026, 12, 13, 18, 5);
};

} // namespace

// Construction

TEST_F(ScoreModelTest, FirstLaunchWithAnEmptyStoreUsesDefaultsAndWritesNothing)
{
    // Capture starts before construction, so any line the constructor logged would be seen.
    LogCapture capture;
    const auto model = makeModel();

    // Defaults: live 15, soon 30, idle 300, rotate every 7 and highlight hold 30.
    EXPECT_EQ(model->livePoll(), 15);
    EXPECT_EQ(model->soonPoll(), 30);
    EXPECT_EQ(model->idlePoll(), 300);
    EXPECT_EQ(model->rotateEvery(), 7);
    EXPECT_EQ(model->highlightHold(), 30);
    EXPECT_TRUE(model->followed().empty());
    EXPECT_TRUE(model->followedLeagues().isEmpty());
    EXPECT_FALSE(model->alertsDuringCalls());
    EXPECT_TRUE(model->alertScores());
    EXPECT_TRUE(model->alertTurnovers());
    EXPECT_TRUE(model->alertBreaks());
    EXPECT_TRUE(model->showPill());
    EXPECT_EQ(model->oddsEnabled(), (ScoreModel::SourceSet{Odds::Source::Kalshi, Odds::Source::Polymarket}));
    EXPECT_EQ(model->presence(), (Presence::State{false, false}));
    EXPECT_TRUE(model->checksPresence());
    EXPECT_TRUE(model->games().empty());
    EXPECT_TRUE(model->upcoming().empty());
    EXPECT_TRUE(model->odds().isEmpty());
    EXPECT_EQ(model->lastUpdated(), std::nullopt);
    EXPECT_EQ(model->error(), std::nullopt);
    EXPECT_FALSE(model->isOffline());
    EXPECT_EQ(model->failureStreak(), 0);
    EXPECT_EQ(model->lastSuccess(), std::nullopt);
    EXPECT_EQ(model->current(), std::nullopt);
    EXPECT_EQ(model->highlight(), std::nullopt);
    EXPECT_EQ(model->now(), clock.now());
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());
    EXPECT_EQ(model->nextScheduleAt(), Clock::distantPast());

    // Reading defaults creates no file.
    EXPECT_FALSE(QFile::exists(storePath()));
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(ScoreModelTest, WithoutAStoreNothingIsReadOrWritten)
{
    // Values the model must ignore, because no store is passed to it.
    launchWithFile(R"({"showPill":false,"rotateEvery":12.0,"followedLeagues":["nba"]})");
    const QByteArray before = readFile(storePath());
    ScoreModel model(source, {&kalshi, &polymarket}, nullptr, std::nullopt, clock);

    EXPECT_TRUE(model.showPill());
    EXPECT_EQ(model.rotateEvery(), 7);
    EXPECT_TRUE(model.followedLeagues().isEmpty());

    model.setNextPollAt(later);
    model.toggle(league("nfl"));
    model.toggle(Sample::team(u"12"_s, u"KC"_s), league("nfl"));
    model.setShowPill(false);
    model.setOddsEnabled({});
    EXPECT_EQ(model.followedLeagues(), QStringList{u"nfl"_s});
    EXPECT_EQ(model.followed().size(), 1u);
    EXPECT_EQ(model.nextPollAt(), Clock::distantPast()); // the steps still force a poll
    // None of the setters above touched the file.
    EXPECT_EQ(readFile(storePath()), before);
}

namespace {

// One row: the stored JSON text and the source set expected after loading.
struct OddsEnabledCase
{
    const char *name;
    /** The JSON of the stored value; nullptr: no key. */
    const char *stored;
    ScoreModel::SourceSet expected;
};
QUENZO_PRINT_CASE_BY_NAME(OddsEnabledCase)

class OddsEnabledLoading : public ScoreModelTest, public ::testing::WithParamInterface<OddsEnabledCase>
{
};

} // namespace

TEST_P(OddsEnabledLoading, ReadsKnownNamesAndWritesNothing)
{
    const OddsEnabledCase &row = GetParam();
    // Builds an object with the oddsEnabled key, or an empty object when the row has no value.
    launchWithFile(row.stored ? R"({"oddsEnabled":)" + QByteArray(row.stored) + "}" : QByteArray("{}"));
    const QByteArray before = readFile(storePath());

    const auto model = makeModel();
    EXPECT_EQ(model->oddsEnabled(), row.expected);
    // Loading never writes, even when the stored value cannot be used.
    EXPECT_EQ(readFile(storePath()), before);
}

// Only an array of strings is read: unknown names are skipped and matching is case-sensitive. A
// non-array, or an array holding anything but strings, falls back to both sources.
INSTANTIATE_TEST_SUITE_P(
    StoredForms, OddsEnabledLoading,
    ::testing::Values(
        OddsEnabledCase{"EmptyArrayEnablesNone", "[]", {}},
        OddsEnabledCase{"UnknownNameIsSkipped", R"(["Polymarket","Betfair"])", {Odds::Source::Polymarket}},
        OddsEnabledCase{"NamesAreCaseSensitive", R"(["kalshi"])", {}},
        OddsEnabledCase{"BothNames", R"(["Polymarket","Kalshi"])", {Odds::Source::Kalshi, Odds::Source::Polymarket}},
        OddsEnabledCase{"AbsentEnablesBoth", nullptr, {Odds::Source::Kalshi, Odds::Source::Polymarket}},
        OddsEnabledCase{"TextInsteadOfArrayEnablesBoth", R"("Kalshi")", {Odds::Source::Kalshi, Odds::Source::Polymarket}},
        OddsEnabledCase{"ArrayWithANumberEnablesBoth", R"(["Kalshi",1])", {Odds::Source::Kalshi, Odds::Source::Polymarket}}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// One row: the stored JSON text, the value expected after loading, and whether loading rewrites
// the store.
struct RotateEveryCase
{
    const char *name;
    /** The JSON of the stored value; nullptr: not-a-number, which only lives in memory. */
    const char *stored;
    double expected;
    bool writtenBack;
};
QUENZO_PRINT_CASE_BY_NAME(RotateEveryCase)

class RotateEveryLoading : public ScoreModelTest, public ::testing::WithParamInterface<RotateEveryCase>
{
};

} // namespace

TEST_P(RotateEveryLoading, TakesOnlyPositiveNumbersAndWritesThemBack)
{
    const RotateEveryCase &row = GetParam();
    // A NaN cannot be written as JSON text, so that row sets it through the store's own API
    // instead.
    if (row.stored)
        launchWithFile(R"({"rotateEvery":)" + QByteArray(row.stored) + "}");
    else
        defaults->set(u"rotateEvery"_s, NaN);
    const QByteArray before = readFile(storePath());

    const auto model = makeModel();
    EXPECT_EQ(model->rotateEvery(), row.expected);
    // For a valid value the file bytes are expected to change after loading, even when the text
    // already held 12.0.
    if (row.writtenBack) {
        EXPECT_NE(readFile(storePath()), before);
        EXPECT_EQ(reread().object(u"rotateEvery"_s), UserDefaults::Value(row.expected)); // as a double
    } else {
        EXPECT_EQ(readFile(storePath()), before);
    }
}

// Only positive numbers are taken. Zero, negative, NaN, text and Boolean fall back to 7 and leave
// the file alone, while an integer 12 is read as 12 and stored back as the double 12.0.
INSTANTIATE_TEST_SUITE_P(StoredForms, RotateEveryLoading,
                         ::testing::Values(RotateEveryCase{"Zero", "0", 7, false},
                                           RotateEveryCase{"Negative", "-3", 7, false},
                                           RotateEveryCase{"NotANumber", nullptr, 7, false},
                                           RotateEveryCase{"Text", R"("12")", 7, false},
                                           RotateEveryCase{"Boolean", "true", 7, false},
                                           RotateEveryCase{"Twelve", "12.0", 12, true},
                                           RotateEveryCase{"IntegerTwelveBecomesADouble", "12", 12, true},
                                           RotateEveryCase{"Fraction", "0.5", 0.5, true}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

struct FlagCase
{
    const char *name;
    const char *file;
    bool alertsDuringCalls;
    bool alertScores;
    bool alertTurnovers;
    bool alertBreaks;
    bool showPill;
};
QUENZO_PRINT_CASE_BY_NAME(FlagCase)

class FlagLoading : public ScoreModelTest, public ::testing::WithParamInterface<FlagCase>
{
};

} // namespace

// Each row's file text is loaded and the five flags are compared with the row.
TEST_P(FlagLoading, ReadsBooleansByTheirRules)
{
    const FlagCase &row = GetParam();
    launchWithFile(row.file);
    const QByteArray before = readFile(storePath());

    const auto model = makeModel();
    EXPECT_EQ(model->alertsDuringCalls(), row.alertsDuringCalls);
    EXPECT_EQ(model->alertScores(), row.alertScores);
    EXPECT_EQ(model->alertTurnovers(), row.alertTurnovers);
    EXPECT_EQ(model->alertBreaks(), row.alertBreaks);
    EXPECT_EQ(model->showPill(), row.showPill);
    // Reading the flags never rewrites the file.
    EXPECT_EQ(readFile(storePath()), before);
}

INSTANTIATE_TEST_SUITE_P(
    StoredForms, FlagLoading,
    ::testing::Values(
        FlagCase{"AllStoredAsBooleans",
                 R"({"alertsDuringCalls":true,"alertScores":false,"alertTurnovers":false,"alertBreaks":false,"showPill":false})",
                 true, false, false, false, false},
        // Only a Boolean counts for the four flags: a text or a number reads as absent.
        FlagCase{"AlertScoresAsTextCountsAsAbsent", R"({"alertScores":"false"})", false, true, true, true, true},
        FlagCase{"ZeroIsNotABoolean", R"({"showPill":0,"alertBreaks":null})", false, true, true, true, true},
        // Alerts during calls takes the store's Boolean reading, which accepts numbers and "YES".
        FlagCase{"CallsAcceptYes", R"({"alertsDuringCalls":"YES"})", true, true, true, true, true},
        FlagCase{"CallsAcceptOne", R"({"alertsDuringCalls":1})", true, true, true, true, true},
        FlagCase{"CallsTextNoIsFalse", R"({"alertsDuringCalls":"no"})", false, true, true, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// One row: the raw store value placed under followedTeams.
struct UndecodableCase
{
    const char *name;
    UserDefaults::Value stored;
};
QUENZO_PRINT_CASE_BY_NAME(UndecodableCase)

class UndecodableFollowedTeams : public ScoreModelTest, public ::testing::WithParamInterface<UndecodableCase>
{
};

} // namespace

TEST_P(UndecodableFollowedTeams, ReadAsEmptyAndStayUntilTheNextWrite)
{
    // Set through the store's API so raw bytes and a text value can both be stored.
    defaults->set(u"followedTeams"_s, GetParam().stored);
    defaults->set(u"followedLeagues"_s, QStringList{u"nba"_s});
    const QByteArray before = readFile(storePath());
    LogCapture capture;

    const auto model = makeModel();
    // An unreadable team list reads as empty, without any log line, while followedLeagues still
    // loads.
    EXPECT_TRUE(model->followed().empty());
    EXPECT_EQ(model->followedLeagues(), QStringList{u"nba"_s});
    EXPECT_EQ(readFile(storePath()), before);
    // The raw value is left as it was until the next write.
    EXPECT_EQ(defaults->object(u"followedTeams"_s), GetParam().stored);
    EXPECT_TRUE(capture.lines().empty());

    // The first toggle writes a fresh list holding only the new team over the unreadable value,
    // and followedLeagues keeps its stored value.
    model->toggle(Sample::team(u"12"_s, u"KC"_s), league("nfl"));
    const UserDefaults next = reread();
    ASSERT_TRUE(next.data(u"followedTeams"_s).has_value());
    // A new model on the same store, with no odds sources, reads the written list back.
    const auto relaunched = std::make_unique<ScoreModel>(source, std::vector<OddsSource *>{}, defaults.get(), std::nullopt, clock);
    EXPECT_EQ(relaunched->followed(), (std::vector<FollowedTeam>{followedTeam("nfl", "12", "KC")}));
    EXPECT_EQ(next.stringArray(u"followedLeagues"_s), QStringList{u"nba"_s});
}

INSTANTIATE_TEST_SUITE_P(
    StoredForms, UndecodableFollowedTeams,
    ::testing::Values(
        UndecodableCase{"NotJson", QByteArray("garbage")},
        UndecodableCase{"ObjectInsteadOfArray", QByteArray(R"({"leagueId":"nfl"})")},
        // One broken entry rejects the list, so a partial list is never saved back over it.
        UndecodableCase{"OneEntryMissingItsTexts",
                        QByteArray(R"([{"leagueId":"nfl","team":{"id":"12","abbreviation":"KC","displayName":"Kansas City Chiefs","shortName":"Chiefs"}},)"
                                   R"({"leagueId":"nba","team":{"id":"2"}}])")},
        UndecodableCase{"TextInsteadOfBytes", u"[]"_s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScoreModelTest, GivenFollowedListReplacesTheStoredOneWithoutWriting)
{
    // A first model follows one team, which writes it to the store.
    ScoreModel first(source, {}, defaults.get(), std::nullopt, clock);
    first.toggle(Sample::team(u"12"_s, u"KC"_s), league("nfl"));
    const QByteArray before = readFile(storePath());

    // An explicit empty vector wins over the stored team, so empty means no teams, not read the
    // store.
    EXPECT_TRUE(makeModel(std::vector<FollowedTeam>{})->followed().empty());
    const std::vector<FollowedTeam> given{followedTeam("nba", "13", "LAL")};
    EXPECT_EQ(makeModel(given)->followed(), given);
    // Neither given list was written.
    EXPECT_EQ(readFile(storePath()), before);
}

TEST_F(ScoreModelTest, WrongKindsUnderEveryKeyFallBackSilently)
{
    // Every key holds the wrong kind, including an object shaped like the store's byte encoding
    // under showPill.
    launchWithFile(R"({"followedTeams":"x","followedLeagues":{"a":1},"alertsDuringCalls":[],"alertScores":"false",)"
                   R"("alertTurnovers":0,"alertBreaks":null,"showPill":{"$data":"AA=="},"oddsEnabled":"Kalshi",)"
                   R"("rotateEvery":"12"})");
    const QByteArray before = readFile(storePath());
    LogCapture capture;

    const auto model = makeModel();
    EXPECT_TRUE(model->followed().empty());
    EXPECT_TRUE(model->followedLeagues().isEmpty());
    EXPECT_FALSE(model->alertsDuringCalls());
    EXPECT_TRUE(model->alertScores() && model->alertTurnovers() && model->alertBreaks() && model->showPill());
    EXPECT_EQ(model->oddsEnabled(), (ScoreModel::SourceSet{Odds::Source::Kalshi, Odds::Source::Polymarket}));
    EXPECT_EQ(model->rotateEvery(), 7);
    // Every key falls back to its default, and nothing is written or logged.
    EXPECT_EQ(readFile(storePath()), before);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(ScoreModelTest, StoredLeagueIdsAreTakenAsTheyAre)
{
    launchWithFile(R"({"followedLeagues":["xfl","nba","nba"]})");
    // League ids are loaded with no check against the table and no removal of duplicates.
    EXPECT_EQ(makeModel()->followedLeagues(), (QStringList{u"xfl"_s, u"nba"_s, u"nba"_s}));
}

// Change notices

TEST_F(ScoreModelTest, WritingEveryPropertyWithItsOwnValueAnnouncesNothingButRunsTheSteps)
{
    const auto model = makeModel();
    // Both times are moved later so that the steps' resets can be seen.
    model->setNextPollAt(later);
    model->setNextScheduleAt(later);
    ChangeRecorder recorder(*model);

    const QMetaObject *meta = model->metaObject();
    // Each declared property is read and written back with its own value.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // write fails on a property that cannot be written, so this also requires every declared
        // property to be writable.
        EXPECT_TRUE(property.write(model.get(), property.read(model.get()))) << property.name();
    }

    EXPECT_EQ(recorder.changes, QStringList{});
    // Unchanged writes still run the side steps: both times are forced to the distant past, and
    // every stored key receives its default.
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());
    EXPECT_EQ(model->nextScheduleAt(), Clock::distantPast());
    const UserDefaults stored = reread();
    // Every flag defaults to true except alertsDuringCalls.
    for (const QString &key : {u"alertsDuringCalls"_s, u"alertScores"_s, u"alertTurnovers"_s, u"alertBreaks"_s, u"showPill"_s})
        EXPECT_EQ(stored.object(key), UserDefaults::Value(key != u"alertsDuringCalls"_s)) << key.toStdString();
    EXPECT_EQ(stored.object(u"rotateEvery"_s), UserDefaults::Value(7.0));
    EXPECT_EQ(stored.stringArray(u"oddsEnabled"_s), (QStringList{u"Kalshi"_s, u"Polymarket"_s}));
    // An empty followed list is stored as the bytes [].
    EXPECT_EQ(stored.data(u"followedTeams"_s), QByteArray("[]"));
    EXPECT_EQ(stored.stringArray(u"followedLeagues"_s), QStringList{});
}

TEST_F(ScoreModelTest, ChangedValueIsAnnouncedOnceAndStored)
{
    const auto model = makeModel();
    ChangeRecorder recorder(*model);
    model->setShowPill(false);
    // Writing the same value a second time announces nothing.
    model->setShowPill(false);
    EXPECT_EQ(recorder.changes, QStringList{u"showPill"_s});
    EXPECT_EQ(reread().object(u"showPill"_s), UserDefaults::Value(false));
}

TEST_F(ScoreModelTest, NotANumberAlwaysCountsAsAChange)
{
    const auto model = makeModel();
    ChangeRecorder recorder(*model);
    // NaN never equals itself, so each write counts as a change and notifies, even the second
    // identical one.
    model->setLivePoll(NaN);
    model->setLivePoll(NaN);
    model->setRotateEvery(NaN);
    EXPECT_EQ(recorder.changes, (QStringList{u"livePoll"_s, u"livePoll"_s, u"rotateEvery"_s}));
    EXPECT_TRUE(std::isnan(model->livePoll()));
}

TEST_F(ScoreModelTest, PropertiesWithoutAKeyWriteNothing)
{
    const auto model = makeModel();
    // These properties have no store key, so no file is created.
    model->setLivePoll(20);
    model->setHighlightHold(10);
    model->setGames({Sample::game(u"nfl"_s, GameState::Live)});
    model->setError(u"Can't reach the scores server"_s);
    model->setPresence({true, false});
    model->setNow(later);
    EXPECT_FALSE(QFile::exists(storePath()));
}

TEST_F(ScoreModelTest, TimesCompareAsInstants)
{
    const auto model = makeModel();
    ChangeRecorder recorder(*model);
    const QDateTime sameInstant = clock.now().toTimeZone(QTimeZone(3600));
    // now already holds this instant; the same instant in another zone is no change, and
    // lastUpdated starts as nullopt.
    model->setNow(sameInstant);
    model->setLastUpdated(std::nullopt);
    EXPECT_EQ(recorder.changes, QStringList{});

    // nullopt to a time is a change, the same instant in another zone is not, one millisecond
    // later is, and back to nullopt is: three notices.
    model->setLastUpdated(clock.now());
    model->setLastUpdated(sameInstant);
    model->setLastUpdated(clock.now().addMSecs(1));
    model->setLastUpdated(std::nullopt);
    EXPECT_EQ(recorder.changes, (QStringList{u"lastUpdated"_s, u"lastUpdated"_s, u"lastUpdated"_s}));
}

namespace {

struct GameChangeCase
{
    const char *name;
    // Mutates exactly one field of the game.
    std::function<void(Game &)> change;
};
QUENZO_PRINT_CASE_BY_NAME(GameChangeCase)

class GameChanges : public ScoreModelTest, public ::testing::WithParamInterface<GameChangeCase>
{
};

// Fills the optional fields (clock, possession, link, last play, source id) so that each of them
// can be changed.
Game liveGame()
{
    Game game = Sample::game(u"nfl"_s, GameState::Live, u"Q2 7:12"_s, 2, 7, 3);
    game.displayClock = u"7:12"_s;
    game.possessionTeamId = u"1"_s;
    game.link = QUrl(u"https://www.espn.com/nfl/game/_/gameId/401"_s);
    game.lastPlay = Play{u"p1"_s, u"67"_s, u"Pass Reception"_s, u"Pass for 12 yards"_s, u"1"_s, u"1"_s};
    game.sourceId = u"18447"_s;
    return game;
}

} // namespace

TEST_P(GameChanges, AnyFieldIsAChangeOfGamesAndCurrent)
{
    const auto model = makeModel();
    model->setGames({liveGame()});
    model->setCurrent(liveGame());
    ChangeRecorder recorder(*model);

    // Equal values announce nothing for either games or current.
    model->setGames({liveGame()});
    model->setCurrent(liveGame());
    EXPECT_EQ(recorder.changes, QStringList{});

    Game changed = liveGame();
    GetParam().change(changed);
    // Stops a row that leaves the game equal before the notice check, so a bad row is not reported
    // as a model fault.
    ASSERT_FALSE(changed == liveGame());
    model->setGames({changed});
    model->setCurrent(changed);
    // games is announced before current, in setter order.
    EXPECT_EQ(recorder.changes, (QStringList{u"games"_s, u"current"_s}));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, GameChanges,
    ::testing::Values(GameChangeCase{"Id", [](Game &g) { g.id = u"402"_s; }},
                      GameChangeCase{"LeagueId", [](Game &g) { g.leagueId = u"cfb"_s; }},
                      GameChangeCase{"Date", [](Game &g) { g.date = g.date.addSecs(60); }},
                      GameChangeCase{"State", [](Game &g) { g.state = GameState::Post; }},
                      GameChangeCase{"ShortDetail", [](Game &g) { g.shortDetail = u"Q2 7:05"_s; }},
                      GameChangeCase{"Period", [](Game &g) { g.period = 3; }},
                      GameChangeCase{"DisplayClock", [](Game &g) { g.displayClock = u"7:05"_s; }},
                      GameChangeCase{"AwayScore", [](Game &g) { g.away.score = 14; }},
                      GameChangeCase{"HomeTeamColour", [](Game &g) { g.home.team.color = u"E31837"_s; }},
                      GameChangeCase{"Possession", [](Game &g) { g.possessionTeamId = u"2"_s; }},
                      GameChangeCase{"Link", [](Game &g) { g.link.reset(); }},
                      GameChangeCase{"LastPlayText", [](Game &g) { g.lastPlay->text = u"Pass for 13 yards"_s; }},
                      GameChangeCase{"SourceId", [](Game &g) { g.sourceId = u"18448"_s; }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScoreModelTest, OddsMapComparesKeysAndLists)
{
    const Odds k{Odds::Source::Kalshi, 0.4, 0.6, std::nullopt};
    const Odds p{Odds::Source::Polymarket, 0.45, 0.55, std::nullopt};
    const auto model = makeModel();
    ScoreModel::OddsMap first;
    first.insert(u"a"_s, {k, p});
    first.insert(u"b"_s, {p});
    model->setOdds(first);
    ChangeRecorder recorder(*model);

    // The same keys and lists inserted in the other order count as equal, so map comparison
    // ignores insertion order.
    ScoreModel::OddsMap same;
    same.insert(u"b"_s, {p});
    same.insert(u"a"_s, {k, p});
    model->setOdds(same);
    EXPECT_EQ(recorder.changes, QStringList{});

    ScoreModel::OddsMap reordered = same;
    // Reversing one list, one price change and one extra key each count as a change: three
    // notices.
    reordered[u"a"_s] = {p, k};
    model->setOdds(reordered);
    ScoreModel::OddsMap repriced = same;
    repriced[u"b"_s][0].away = 0.46;
    model->setOdds(repriced);
    ScoreModel::OddsMap extraKey = repriced;
    extraKey.insert(u"c"_s, {k});
    model->setOdds(extraKey);
    EXPECT_EQ(recorder.changes, (QStringList{u"odds"_s, u"odds"_s, u"odds"_s}));
}

TEST_F(ScoreModelTest, HighlightComparesAllItsFields)
{
    // Game id, team id, label and start; serial keeps its default.
    const ScoreModel::Highlight touchdown{u"401"_s, u"1"_s, u"TD"_s, clock.now()};
    const auto model = makeModel();
    model->setHighlight(touchdown);
    ChangeRecorder recorder(*model);

    model->setHighlight(touchdown);
    // The same instant in another zone counts as equal.
    model->setHighlight(ScoreModel::Highlight{u"401"_s, u"1"_s, u"TD"_s, clock.now().toTimeZone(QTimeZone(3600))});
    EXPECT_EQ(recorder.changes, QStringList{});

    ScoreModel::Highlight laterStart = touchdown;
    laterStart.start = touchdown.start.addMSecs(1);
    ScoreModel::Highlight noTeam = laterStart;
    noTeam.teamId.reset();
    ScoreModel::Highlight noLabel = noTeam;
    noLabel.label.reset();
    ScoreModel::Highlight otherGame = noLabel;
    otherGame.gameId = u"402"_s;
    // Another raise saying the same in the same millisecond.
    ScoreModel::Highlight nextRaise = otherGame;
    // serial alone tells apart two raises that are otherwise the same.
    nextRaise.serial = otherGame.serial + 1;
    // Each step changes one more field: start by 1 ms, team cleared, label cleared, game id, then
    // serial, giving five notices.
    for (const ScoreModel::Highlight &next : {laterStart, noTeam, noLabel, otherGame, nextRaise})
        model->setHighlight(next);
    // The repeat announces nothing, and nullopt makes the sixth notice.
    model->setHighlight(nextRaise);
    model->setHighlight(std::nullopt);
    EXPECT_EQ(recorder.changes.size(), 6);
    EXPECT_EQ(recorder.changes.count(u"highlight"_s), 6);
}

TEST_F(ScoreModelTest, PresenceComparesBothFlags)
{
    const auto model = makeModel();
    ChangeRecorder recorder(*model);
    // Presence starts as both false, so this first write is silent, and so is the repeated one
    // that follows: two notices.
    model->setPresence({false, false});
    model->setPresence({true, false});
    model->setPresence({true, false});
    model->setPresence({true, true});
    EXPECT_EQ(recorder.changes, (QStringList{u"presence"_s, u"presence"_s}));
}

// Change steps

namespace {

// One row: setter and getter as member pointers, and the flag's store key.
struct FlagStepCase
{
    const char *name;
    void (ScoreModel::*set)(bool);
    bool (ScoreModel::*get)() const;
    const char *key;
};
QUENZO_PRINT_CASE_BY_NAME(FlagStepCase)

class FlagSteps : public ScoreModelTest, public ::testing::WithParamInterface<FlagStepCase>
{
};

} // namespace

TEST_P(FlagSteps, StoreTheNewValueAsABooleanUnderItsKey)
{
    const FlagStepCase &row = GetParam();
    const auto model = makeModel();
    // The default is flipped so the write is a real change.
    const bool flipped = !(model.get()->*row.get)();
    (model.get()->*row.set)(flipped);

    const UserDefaults stored = reread();
    EXPECT_EQ(stored.object(QString::fromLatin1(row.key)), UserDefaults::Value(flipped));
    // A fresh model on the same store reads the flipped value.
    EXPECT_EQ((makeModel().get()->*row.get)(), flipped);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FlagSteps,
    ::testing::Values(
        FlagStepCase{"AlertsDuringCalls", &ScoreModel::setAlertsDuringCalls, &ScoreModel::alertsDuringCalls, "alertsDuringCalls"},
        FlagStepCase{"AlertScores", &ScoreModel::setAlertScores, &ScoreModel::alertScores, "alertScores"},
        FlagStepCase{"AlertTurnovers", &ScoreModel::setAlertTurnovers, &ScoreModel::alertTurnovers, "alertTurnovers"},
        FlagStepCase{"AlertBreaks", &ScoreModel::setAlertBreaks, &ScoreModel::alertBreaks, "alertBreaks"},
        FlagStepCase{"ShowPill", &ScoreModel::setShowPill, &ScoreModel::showPill, "showPill"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScoreModelTest, RotateEveryIsStoredAsADouble)
{
    const auto model = makeModel();
    model->setRotateEvery(12);
    EXPECT_EQ(reread().object(u"rotateEvery"_s), UserDefaults::Value(12.0));
    // The file text shows the double form, with a space after the colon.
    EXPECT_TRUE(readFile(storePath()).contains("\"rotateEvery\": 12.0"));
}

TEST_F(ScoreModelTest, FollowedListsSaveBothKeysAndForceAPoll)
{
    const auto model = makeModel();
    model->setNextPollAt(later);
    model->setNextScheduleAt(later);
    // Changing the leagues forces a poll but not a schedule fetch, and saves both lists.
    model->setFollowedLeagues({u"nhl"_s});
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());
    EXPECT_EQ(model->nextScheduleAt(), later); // leagues followed whole have no schedule
    EXPECT_EQ(reread().data(u"followedTeams"_s), QByteArray("[]"));
    EXPECT_EQ(reread().stringArray(u"followedLeagues"_s), QStringList{u"nhl"_s});

    model->setNextPollAt(later);
    // Changing the teams forces both a poll and a schedule fetch.
    model->setFollowed({followedTeam("nfl", "12", "KC")});
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());
    EXPECT_EQ(model->nextScheduleAt(), Clock::distantPast());
    const auto relaunched = makeModel();
    EXPECT_EQ(relaunched->followed(), (std::vector<FollowedTeam>{followedTeam("nfl", "12", "KC")}));
    EXPECT_EQ(relaunched->followedLeagues(), QStringList{u"nhl"_s});
}

TEST_F(ScoreModelTest, DisablingPolymarketFiltersOddsAndForcesAPoll)
{
    const Odds k{Odds::Source::Kalshi, 0.4, 0.6, std::nullopt};
    const Odds p{Odds::Source::Polymarket, 0.45, 0.55, std::nullopt};
    const auto model = makeModel();
    ScoreModel::OddsMap odds;
    odds.insert(u"both"_s, {k, p});
    odds.insert(u"polymarketOnly"_s, {p});
    odds.insert(u"kalshiOnly"_s, {k});
    model->setOdds(odds);
    model->setNextPollAt(later);
    ChangeRecorder recorder(*model);

    // Disabling the second source removes its entries from every list and drops keys whose list
    // ends up empty.
    model->setOddsEnabled({Odds::Source::Kalshi});

    ScoreModel::OddsMap expected;
    expected.insert(u"both"_s, {k});
    expected.insert(u"kalshiOnly"_s, {k});
    EXPECT_EQ(model->odds(), expected);
    // The step runs before the setting announces its own change.
    EXPECT_EQ(recorder.changes, (QStringList{u"odds"_s, u"oddsEnabled"_s}));
    // Only the remaining source's name is stored.
    EXPECT_EQ(reread().stringArray(u"oddsEnabled"_s), QStringList{u"Kalshi"_s});
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());
}

TEST_F(ScoreModelTest, EnablingASourceRemovesNothingAndStoresSortedNames)
{
    const Odds p{Odds::Source::Polymarket, 0.45, 0.55, std::nullopt};
    // The store starts with only the second source enabled.
    launchWithFile(R"({"oddsEnabled":["Polymarket"]})");
    const auto model = makeModel();
    model->setOdds({{u"401"_s, {p}}});
    ChangeRecorder recorder(*model);

    model->setNextPollAt(later);
    // Enabling removes no odds, so only oddsEnabled is announced; names are stored sorted whatever
    // the argument order.
    model->setOddsEnabled({Odds::Source::Polymarket, Odds::Source::Kalshi});
    EXPECT_EQ(recorder.changes, QStringList{u"oddsEnabled"_s});
    EXPECT_EQ(reread().stringArray(u"oddsEnabled"_s), (QStringList{u"Kalshi"_s, u"Polymarket"_s}));
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());

    // The same set again: stored and forcing a poll, but no one is told.
    model->setNextPollAt(later);
    model->setOddsEnabled({Odds::Source::Kalshi, Odds::Source::Polymarket});
    EXPECT_EQ(recorder.changes, QStringList{u"oddsEnabled"_s});
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());

    // The empty set clears all odds and stores an empty array, which a relaunch reads as no
    // sources rather than falling back to both.
    model->setOddsEnabled({});
    EXPECT_TRUE(model->odds().isEmpty());
    EXPECT_EQ(reread().stringArray(u"oddsEnabled"_s), QStringList{});
    EXPECT_EQ(makeModel()->oddsEnabled(), ScoreModel::SourceSet{});
}

// Picker operations

TEST_F(ScoreModelTest, TogglingAFollowedTeamTwiceMovesItToTheEnd)
{
    const std::vector<FollowedTeam> start{followedTeam("nfl", "12", "KC"), followedTeam("nfl", "2", "BUF"),
                                          followedTeam("nba", "13", "LAL")};
    const auto model = makeModel(start);
    ChangeRecorder recorder(*model);

    model->setNextPollAt(later);
    model->setNextScheduleAt(later);
    // The first toggle unfollows; each toggle forces a poll and a schedule fetch.
    model->toggle(start[0].team, league("nfl"));
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());
    EXPECT_EQ(model->nextScheduleAt(), Clock::distantPast());
    model->setNextPollAt(later);
    model->setNextScheduleAt(later);
    // Following again appends the team at the end, not at its old place.
    model->toggle(start[0].team, league("nfl"));
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());
    EXPECT_EQ(model->nextScheduleAt(), Clock::distantPast());

    const std::vector<FollowedTeam> expected{start[1], start[2], start[0]};
    EXPECT_EQ(model->followed(), expected);
    // One notice per toggle.
    EXPECT_EQ(recorder.changes, (QStringList{u"followed"_s, u"followed"_s}));
    EXPECT_EQ(makeModel()->followed(), expected);
    // followedLeagues is written too, as an empty list.
    EXPECT_EQ(reread().stringArray(u"followedLeagues"_s), QStringList{});
}

TEST_F(ScoreModelTest, TogglingAnUnfollowedTeamTwiceLeavesTheListAsItWas)
{
    const std::vector<FollowedTeam> start{followedTeam("nfl", "12", "KC"), followedTeam("nba", "13", "LAL")};
    const auto model = makeModel(start);
    ChangeRecorder recorder(*model);

    // The same team id under another league is another team.
    model->toggle(start[0].team, league("nba"));
    // A third entry is appended.
    EXPECT_EQ(model->followed().size(), 3u);
    model->toggle(start[0].team, league("nba"));
    // The second toggle removes it, leaving the original list in its original order.
    EXPECT_EQ(model->followed(), start);
    EXPECT_EQ(recorder.changes, (QStringList{u"followed"_s, u"followed"_s}));
    EXPECT_EQ(makeModel()->followed(), start);
}

TEST_F(ScoreModelTest, ToggleFollowsTheTeamAsTheFeedDeliveredIt)
{
    const auto model = makeModel();
    Team chiefs = Sample::team(u"12"_s, u"KC"_s);
    chiefs.color = u"E31837"_s;
    chiefs.logo = u"https://a.espncdn.com/i/teamlogos/nfl/500/kc.png"_s;
    // Color and logo are kept as given, and a relaunch reads them back.
    model->toggle(chiefs, league("nfl"));

    const std::vector<FollowedTeam> expected{FollowedTeam{u"nfl"_s, chiefs}};
    EXPECT_EQ(model->followed(), expected);
    EXPECT_EQ(makeModel()->followed(), expected);
}

TEST_F(ScoreModelTest, TogglingALeagueAppendsOrRemovesIt)
{
    // The stored order is nhl, then nba.
    launchWithFile(R"({"followedLeagues":["nhl","nba"]})");
    const auto model = makeModel();
    ChangeRecorder recorder(*model);
    model->setNextPollAt(later);
    model->setNextScheduleAt(later);

    // Removing a league forces a poll but leaves the schedule time alone.
    model->toggle(league("nhl"));
    EXPECT_EQ(model->followedLeagues(), QStringList{u"nba"_s});
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());
    EXPECT_EQ(model->nextScheduleAt(), later);
    model->toggle(league("nhl"));
    // Following it again appends it after nba.
    EXPECT_EQ(model->followedLeagues(), (QStringList{u"nba"_s, u"nhl"_s}));
    EXPECT_EQ(recorder.changes, (QStringList{u"followedLeagues"_s, u"followedLeagues"_s}));
    EXPECT_EQ(reread().stringArray(u"followedLeagues"_s), (QStringList{u"nba"_s, u"nhl"_s}));
    // followedTeams is written too, as [].
    EXPECT_EQ(reread().data(u"followedTeams"_s), QByteArray("[]"));
}

TEST_F(ScoreModelTest, IsFollowingComparesOnlyLeagueAndTeamIds)
{
    const auto model = makeModel(std::vector<FollowedTeam>{followedTeam("nfl", "12", "KC")});
    Team renamed = Sample::team(u"12"_s, u"KCC"_s);
    renamed.displayName = u"Kansas City"_s;
    renamed.color = u"FFB612"_s;
    // Only league id and team id are compared; the other fields differ here and are ignored.
    EXPECT_TRUE(model->isFollowing(renamed, league("nfl")));
    EXPECT_FALSE(model->isFollowing(renamed, league("cfb")));
    EXPECT_FALSE(model->isFollowing(Sample::team(u"1"_s, u"KC"_s), league("nfl")));
}

TEST_F(ScoreModelTest, TeamsAreCachedOnlyAfterANonEmptySuccess)
{
    const std::vector<Team> teams{Sample::team(u"22"_s, u"ARI"_s), Sample::team(u"1"_s, u"ATL"_s)};
    // Queued answers: a timeout, an empty list, then the teams.
    source.queueTeams(u"nfl"_s, UrlError::make(UrlError::Code::TimedOut));
    source.queueTeams(u"nfl"_s, std::vector<Team>{});
    source.queueTeams(u"nfl"_s, teams);
    const auto model = makeModel();
    // Capture starts after construction; no line is expected, even for the timeout.
    LogCapture capture;

    // A failure gives an empty list and an empty success is not cached, so both later calls ask
    // again.
    EXPECT_TRUE(awaitTask(model->teams(league("nfl"))).empty());
    EXPECT_TRUE(awaitTask(model->teams(league("nfl"))).empty());
    EXPECT_EQ(awaitTask(model->teams(league("nfl"))), teams);
    EXPECT_EQ(awaitTask(model->teams(league("nfl"))), teams); // nothing left scripted: from the cache
    // Three requests in all; the fourth call is served from the cache.
    EXPECT_EQ(source.calls(FakeScoresSource::Operation::Teams, u"nfl"_s).size(), 3u);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(ScoreModelTest, OverlappingTeamRequestsLeaveTheLaterAnswerInTheCache)
{
    const std::vector<Team> slow{Sample::team(u"2"_s, u"BOS"_s)};
    const std::vector<Team> fast{Sample::team(u"13"_s, u"LAL"_s)};
    // The first request answers after 40 ms, the second after 5 ms.
    source.queueTeams(u"nba"_s, slow, 40ms);
    source.queueTeams(u"nba"_s, fast, 5ms);
    const auto model = makeModel();

    QCoro::Task<std::vector<Team>> first = model->teams(league("nba"));
    QCoro::Task<std::vector<Team>> second = model->teams(league("nba"));
    // The second finishes first, so the later answer, slow, is left in the cache and the third
    // call returns it without a request.
    EXPECT_EQ(awaitTask(std::move(second)), fast);
    EXPECT_EQ(awaitTask(std::move(first)), slow);
    EXPECT_EQ(awaitTask(model->teams(league("nba"))), slow);
    EXPECT_EQ(source.calls(FakeScoresSource::Operation::Teams).size(), 2u);
}

TEST_F(ScoreModelTest, TeamRequestThatOutlivesTheModelStillAnswers)
{
    const std::vector<Team> teams{Sample::team(u"22"_s, u"ARI"_s)};
    source.queueTeams(u"nfl"_s, teams, 5ms);
    auto model = makeModel();
    // The task is started before the model is destroyed and still completes with the teams
    // afterwards.
    QCoro::Task<std::vector<Team>> pending = model->teams(league("nfl"));
    model.reset();
    EXPECT_EQ(awaitTask(std::move(pending)), teams);
}

// Persistence across launches

TEST_F(ScoreModelTest, SettingsKeepTheirKindsAcrossARestart)
{
    {
        // Scoped so the model is destroyed before the file is read.
        const auto model = makeModel();
        model->toggle(Sample::team(u"12"_s, u"KC"_s), league("nfl"));
        model->toggle(league("nhl"));
        model->setAlertsDuringCalls(true);
        model->setAlertScores(false);
        model->setShowPill(false);
        model->setOddsEnabled({Odds::Source::Polymarket});
        model->setRotateEvery(9.5);
    }

    // The file is parsed as JSON to check the kinds stored.
    const QJsonObject file = QJsonDocument::fromJson(readFile(storePath())).object();
    EXPECT_TRUE(file.value(u"showPill"_s).isBool());
    EXPECT_TRUE(file.value(u"alertsDuringCalls"_s).isBool());
    EXPECT_TRUE(file.value(u"rotateEvery"_s).isDouble());
    // The followedTeams bytes are stored as an object holding a $data string.
    EXPECT_TRUE(file.value(u"followedTeams"_s).toObject().value(u"$data"_s).isString());
    EXPECT_EQ(file.value(u"oddsEnabled"_s).toArray(), QJsonArray{u"Polymarket"_s});
    EXPECT_EQ(file.value(u"followedLeagues"_s).toArray(), QJsonArray{u"nhl"_s});

    // A new store reads the file from disk, as the next launch would.
    defaults = std::make_unique<UserDefaults>(folder.path());
    const auto relaunched = makeModel();
    EXPECT_EQ(relaunched->followed(), (std::vector<FollowedTeam>{followedTeam("nfl", "12", "KC")}));
    EXPECT_EQ(relaunched->followedLeagues(), QStringList{u"nhl"_s});
    EXPECT_TRUE(relaunched->alertsDuringCalls());
    EXPECT_FALSE(relaunched->alertScores());
    // alertTurnovers was never set, so it stays at its default.
    EXPECT_TRUE(relaunched->alertTurnovers());
    EXPECT_FALSE(relaunched->showPill());
    EXPECT_EQ(relaunched->oddsEnabled(), ScoreModel::SourceSet{Odds::Source::Polymarket});
    EXPECT_EQ(relaunched->rotateEvery(), 9.5);
}

TEST_F(ScoreModelTest, CorruptStoreIsKeptAsideAndTheModelStartsFresh)
{
    // Truncated JSON.
    const QByteArray broken = R"({"showPill": false, "followedLeagues": ["nb)";
    LogCapture capture;
    // Capture starts before the store reads the file, so its error line is caught.
    launchWithFile(broken);
    const auto model = makeModel();

    EXPECT_TRUE(model->showPill());
    EXPECT_TRUE(model->followedLeagues().isEmpty());
    ASSERT_EQ(capture.lines().size(), 1u); // the store's own line; the model adds none
    EXPECT_EQ(capture.lines()[0].level, Log::Level::Error);

    // The first write moves the broken file aside under a name starting with defaults.json.bad-
    // and writes a fresh store.
    model->toggle(league("nba"));
    const QStringList aside = QDir(folder.path()).entryList({u"defaults.json.bad-*"_s}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    // The set-aside file keeps the broken bytes.
    EXPECT_EQ(readFile(folder.filePath(aside[0])), broken);
    // The fresh store holds only the new value.
    EXPECT_EQ(reread().stringArray(u"followedLeagues"_s), QStringList{u"nba"_s});
}

#include "scoremodeltest.moc"
