// The app's resident memory after large answers: the followed league's scoreboard is 11 MB
// at the second and third polls (valid, with thousands of other teams' games, or cut short
// so that it does not parse), small before and after. Reported: VmRSS once the first poll
// has settled and once the first small poll after the large ones has, read from /proc.

#include "app/appenvironment.h"
#include "support/fixtureserver.h"
#include "support/waituntil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(QUENZO_FIXTURES_DIR "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** `small`'s events and, after them, copies of its first game between other teams until the body passes `size`. */
QByteArray largeScoreboard(const QByteArray &small, qsizetype size)
{
    QJsonObject root = QJsonDocument::fromJson(small).object();
    QJsonArray events = root.value(u"events"_s).toArray();
    const QJsonObject game = events.first().toObject();
    const qsizetype gameSize = QJsonDocument(game).toJson(QJsonDocument::Compact).size();
    for (qsizetype n = 0; n * gameSize < size; ++n) {
        QJsonObject copy = game;
        copy.insert(u"id"_s, u"other-%1"_s.arg(n));
        QJsonObject competition = copy.value(u"competitions"_s).toArray().first().toObject();
        QJsonArray competitors = competition.value(u"competitors"_s).toArray();
        for (qsizetype side = 0; side < competitors.size(); ++side) {
            QJsonObject competitor = competitors.at(side).toObject();
            QJsonObject team = competitor.value(u"team"_s).toObject();
            team.insert(u"id"_s, QString::number(1000 + (2 * n + side) % 997));
            competitor.insert(u"team"_s, team);
            competitors.replace(side, competitor);
        }
        competition.insert(u"competitors"_s, competitors);
        copy.insert(u"competitions"_s, QJsonArray{competition});
        events.append(copy);
    }
    root.insert(u"events"_s, events);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

/** VmRSS of process `pid` in MB; negative when it cannot be read. */
double residentMb(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

void LargeBodies(benchmark::State &state)
{
    const bool valid = state.range(0) != 0;
    const QByteArray small = fixture("e2e/scoreboard-live-colours.json");
    QByteArray large = largeScoreboard(small, 11'000'000);
    if (!valid)
        large.chop(large.size() / 2);
    FixtureServer server;
    int polls = 0;
    server.route(u"/football/nfl/scoreboard"_s, [&](const FixtureServer::Request &) {
        ++polls;
        return FixtureServer::Response{200, polls == 2 || polls == 3 ? large : small};
    });
    server.route(u"/football/nfl/teams/12/schedule"_s, 200, fixture("e2e/schedule-empty.json"));
    QTemporaryDir home;
    QProcessEnvironment environment = appEnvironment(home, server);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"QUENZO_LOG_STDERR"_s, u"0"_s);

    for (auto _ : state) {
        polls = 0;
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(QUENZO_EXECUTABLE), {});
        // Each poll has settled a few seconds after its scoreboard was answered; a failed
        // poll backs off, so the polls after cut bodies come later.
        const auto settledAfterPoll = [&](int poll) {
            const bool reached = waitUntil([&] { return polls >= poll; }, 120000);
            waitUntil([] { return false; }, 3000);
            return reached ? residentMb(app.processId()) : -1;
        };
        const double first = settledAfterPoll(1);
        const double afterLarge = settledAfterPoll(3);
        const double afterSmall = settledAfterPoll(4);
        app.kill();
        app.waitForFinished(5000);
        if (first < 0 || afterLarge < 0 || afterSmall < 0) {
            state.SkipWithError("the app did not poll as expected");
            return;
        }
        state.counters["first_poll_mb"] = first;
        state.counters["after_large_mb"] = afterLarge;
        state.counters["next_small_poll_mb"] = afterSmall;
    }
}

} // namespace

BENCHMARK(LargeBodies)->ArgName("valid")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);
