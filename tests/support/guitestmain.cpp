// The main() of window and painting tests: a QApplication (offscreen in CTest), then GoogleTest.

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

/** Whether some installed font has a glyph of its own for U+2068, the first-strong isolate. */
bool someFontHasIsolationMarks()
{
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(),
                       [](const QString &family) { return QFontMetricsF(QFont(family)).inFontUcs4(0x2068); });
}

} // namespace

int main(int argc, char **argv)
{
    // CTest lists the cases by running the executable without the tests' environment, and
    // a QApplication without a display would abort that listing.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

    // A run under a font set of its own (FONTCONFIG_FILE) first checks that it got it, or it
    // would pass without showing anything.
    const QByteArray fonts = qgetenv("QUENZO_TEST_FONTS");
    if (!fonts.isEmpty() && someFontHasIsolationMarks() != (fonts == "with-mark-font")) {
        std::fprintf(stderr, "font set %s: %s\n", fonts.constData(),
                     fonts == "with-mark-font" ? "no font has glyphs for U+2068; install fonts-noto-mono (scripts/install-deps does)"
                                               : "a font has glyphs for U+2068; FONTCONFIG_FILE is not in force");
        return 1;
    }
    return RUN_ALL_TESTS();
}
