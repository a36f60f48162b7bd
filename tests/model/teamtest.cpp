/*
 * Checks how Team and FollowedTeam convert to and from QJsonObject: which keys are written, that a
 * written object reads back equal, how null and unknown keys are treated, and which inputs make
 * fromJson fail. fromJson returns a Result, which the tests check with ok() before they
 * dereference it. FollowedTeam pairs a league key with a Team, and its id() is built from those
 * two.
 */
#include "model/team.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

Team plainTeam()
{
    // Only the four required fields are set, and all three optionals are empty.
    return Team{u"12"_s, u"KC"_s, u"Kansas City Chiefs"_s, u"Chiefs"_s, std::nullopt, std::nullopt, std::nullopt};
}

Result<Team> read(const char *json)
{
    // Text that is not valid JSON gives an empty object, which fromJson then rejects.
    return Team::fromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

TEST(TeamJson, AbsentOptionalsAreLeftOut)
{
    const QJsonObject object = plainTeam().toJson();
    // QJsonObject::keys() returns keys in sorted order, so the list is alphabetical. None of the
    // empty optionals appears.
    EXPECT_EQ(object.keys(), (QStringList{u"abbreviation"_s, u"displayName"_s, u"id"_s, u"shortName"_s}));
    const Result<Team> back = Team::fromJson(object);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, plainTeam());
}

TEST(TeamJson, RoundTripWithEveryField)
{
    Team team = plainTeam();
    team.color = u"e31837"_s;
    team.altColor = u"ffb612"_s;
    team.logo = u"https://example.com/kc.png"_s;
    const QByteArray bytes = QJsonDocument(team.toJson()).toJson(QJsonDocument::Compact);
    // Compact output. The check fails only when both a space and a quote, colon and space sequence
    // appear.
    EXPECT_FALSE(bytes.contains(' ') && bytes.contains("\": ")); // no added white space
    EXPECT_EQ(*read(bytes.constData()), team);
}

TEST(TeamJson, NullOrMissingOptionalReadsAsAbsent)
{
    // A null colour and the unknown key "x" are both accepted, and a logo missing entirely also
    // reads as absent.
    const Result<Team> withNull = read(R"({"id":"1","abbreviation":"A","displayName":"D","shortName":"S","color":null,"x":1})");
    ASSERT_TRUE(withNull.ok());
    EXPECT_EQ(withNull->color, std::nullopt);
    EXPECT_EQ(withNull->logo, std::nullopt);
}

TEST(TeamJson, MissingRequiredOrWrongTypeFails)
{
    // Missing shortName, a numeric id, and a numeric colour each fail. An optional of the wrong
    // type is an error, unlike a null one.
    EXPECT_FALSE(read(R"({"id":"1","abbreviation":"A","displayName":"D"})").ok());
    EXPECT_FALSE(read(R"({"id":1,"abbreviation":"A","displayName":"D","shortName":"S"})").ok());
    EXPECT_FALSE(read(R"({"id":"1","abbreviation":"A","displayName":"D","shortName":"S","color":7})").ok());
}

TEST(FollowedTeam, IdentityAndJson)
{
    const FollowedTeam followed{u"nba"_s, Team{u"13"_s, u"LAL"_s, u"Los Angeles Lakers"_s, u"Lakers"_s, {}, {}, {}}};
    // The id joins the league and the team id with a colon: "nba" and "13" give "nba:13".
    EXPECT_EQ(followed.id(), u"nba:13"_s);

    const QByteArray bytes = QJsonDocument(followed.toJson()).toJson(QJsonDocument::Compact);
    const Result<FollowedTeam> back = FollowedTeam::fromJson(QJsonDocument::fromJson(bytes).object());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, followed);

    FollowedTeam renamed = followed;
    renamed.team.displayName = u"Lakers"_s;
    // The id ignores the display name, yet equality compares the whole team.
    EXPECT_EQ(renamed.id(), followed.id());
    EXPECT_NE(renamed, followed);

    // A missing team object fails, and so does a team object without its required keys.
    EXPECT_FALSE(FollowedTeam::fromJson(QJsonDocument::fromJson(R"({"leagueId":"nba"})").object()).ok());
    EXPECT_FALSE(FollowedTeam::fromJson(QJsonDocument::fromJson(R"({"leagueId":"nba","team":{"id":"1"}})").object()).ok());
}
