#include "platform/networkpath.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkInformation>

#include <gtest/gtest.h>

TEST(SystemNetworkPath, DeliversTheFirstPathFromTheEventLoop)
{
    // Whichever backend this machine has (or none), the first path comes once, after start().
    SystemNetworkPath path;
    std::vector<bool> delivered;
    QObject::connect(&path, &NetworkPath::pathUpdated, [&](bool satisfied) { delivered.push_back(satisfied); });

    path.start();
    path.start();
    EXPECT_TRUE(delivered.empty());

    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(delivered.size(), 1u);
}

TEST(SystemNetworkPath, LoadsItsBackendOnlyOnceTheEventLoopRuns)
{
    // Loading a plugin at start() would hold up whatever the application starts next.
    ASSERT_EQ(QNetworkInformation::instance(), nullptr) << "another test of this process loaded a backend";
    SystemNetworkPath path;
    path.start();
    EXPECT_EQ(QNetworkInformation::instance(), nullptr);

    bool delivered = false;
    QObject::connect(&path, &NetworkPath::pathUpdated, [&] { delivered = true; });
    QElapsedTimer waited;
    waited.start();
    while (!delivered && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(delivered);
}
