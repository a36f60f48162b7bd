// The main() of the tests that need a desktop as users have one: an X server whose screens
// can change (Xorg with the dummy video driver) and a window manager (openbox). It puts the
// application on that server, then runs GoogleTest; where either program is missing or may
// not run, every test is skipped with the reason.

#include "support/x11session.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

/** Skips every test, saying why. */
class NoDesktop : public ::testing::Environment
{
public:
    explicit NoDesktop(QString reason) : m_reason(std::move(reason)) { }
    void SetUp() override { GTEST_SKIP() << "no desktop to test on: " << m_reason.toStdString(); }

private:
    QString m_reason;
};

} // namespace

int main(int argc, char **argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    // Listing the tests needs no server; CTest lists them without the tests' environment.
    std::unique_ptr<XorgServer> server;
    std::unique_ptr<Openbox> windowManager;
    QString missing;
    if (!listing) {
        server = std::make_unique<XorgServer>(QSize(1280, 800));
        if (server->display().isEmpty()) {
            missing = server->error();
        } else {
            windowManager = std::make_unique<Openbox>(server->display());
            missing = windowManager->error();
        }
    }
    if (listing || !missing.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("DISPLAY", server->display().toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // Qt takes the window manager's work area as every screen's available area on one
        // screen only, unless told to on several too: told, the tests see the same on all layouts.
        qputenv("QT_RELY_ON_NET_WORKAREA_ATOM", "1");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        if (!listing && !missing.isEmpty())
            ::testing::AddGlobalTestEnvironment(new NoDesktop(missing));
        result = RUN_ALL_TESTS();
    }
    return result;
}
