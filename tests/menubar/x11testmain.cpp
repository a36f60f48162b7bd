// The main() of the menu-bar tests that need a real X server: it starts Xvfb with a
// compositor and puts the application on it, then runs GoogleTest.

#include "support/x11session.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    // Listing the tests needs no server; CTest lists them without the tests' environment.
    std::unique_ptr<XvfbServer> xvfb;
    if (listing) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        // QUENZO_TEST_SCREEN ("1440x900") sizes the screen for a run of its own.
        QSize size(1024, 600);
        const QList<QByteArray> asked = qgetenv("QUENZO_TEST_SCREEN").split('x');
        if (asked.size() == 2 && asked[0].toInt() > 0 && asked[1].toInt() > 0)
            size = QSize(asked[0].toInt(), asked[1].toInt());
        xvfb = std::make_unique<XvfbServer>(size, true);
        if (xvfb->display().isEmpty()) {
            std::fprintf(stderr, "no X server: %s\n", qPrintable(xvfb->error()));
            return 1;
        }
        qputenv("DISPLAY", xvfb->display().toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
