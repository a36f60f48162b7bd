// The main() of window and painting tests: a QApplication (offscreen in CTest), then GoogleTest.

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // CTest lists the cases by running the executable without the tests' environment, and
    // a QApplication without a display would abort that listing.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
