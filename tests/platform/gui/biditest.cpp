/*
 * Checks how Bidi keeps text from a feed from disturbing the app's own left-to-right lines.
 * isolated() wraps feed text so its marks and right-to-left letters cannot move the text after it.
 * runs() splits a line at the isolates into runs that carry a direction and no marks. mid() takes
 * part of a line and reopens an isolate that the part starts inside. The first suite checks real
 * layout with QTextLayout, and the others compare strings and runs directly.
 */
#include "platform/gui/bidi.h"

#include "platform/gui/fonts.h"
#include "support/printers.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace Bidi {

// Declared in namespace Bidi so gtest finds it by argument-dependent lookup when it prints a
// failing run list.
inline void PrintTo(const Run &run, std::ostream *out)
{
    *out << '"' << run.text.toStdString() << (run.direction == Qt::RightToLeft ? "\" right to left" : "\" left to right");
}

} // namespace Bidi

namespace {

struct FeedTextCase
{
    const char *name;
    QString text;
};

QUENZO_PRINT_CASE_BY_NAME(FeedTextCase)

class BidiTest : public testing::TestWithParam<FeedTextCase>
{
};

// The app's own text after a feed's, as a score or a chance follows an abbreviation.
TEST_P(BidiTest, FeedTextCannotReorderTheTextAfterIt)
{
    const QString own = u" 87%"_s;
    // Feed text isolated and then followed directly by the app's own text.
    const QString line = Bidi::isolated(GetParam().text) + own;
    const QFont &font = Fonts::qfont(Fonts::body);
    QTextLayout layout(line, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight); // as the painter draws a line
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine laidOut = layout.createLine();
    layout.endLayout();

    // Each of the own characters stands where it would after any text of the same width.
    const QFontMetricsF metrics(font);
    // Where the own text would start if nothing reordered it: the line's natural width minus the
    // own text's width.
    const double ownStart = laidOut.naturalTextWidth() - metrics.horizontalAdvance(own);
    // Measured after isolating, so the feed length counts any marks that isolated() added.
    const qsizetype feedLength = line.size() - own.size();
    // The bound includes own.size(), so the cursor position after the last own character is
    // checked too.
    for (qsizetype i = 0; i <= own.size(); ++i) {
        EXPECT_NEAR(laidOut.cursorToX(int(feedLength + i)), ownStart + metrics.horizontalAdvance(own.left(i)), 0.5)
            << "before own character " << i;
    }
}

// Cases cover explicit overrides, a stray closing isolate, an isolate left open, right-to-left
// letters and digits, a right-to-left mark, a letter outside the basic plane stored as a surrogate
// pair, and plain Latin as a baseline.
INSTANTIATE_TEST_SUITE_P(
    Bidi, BidiTest,
    testing::Values(FeedTextCase{"RightToLeftOverride", u"K\u202EC"_s},
                    FeedTextCase{"StrayPopBeforeAnOverride", u"\u2069\u202EKC"_s},
                    FeedTextCase{"UnclosedIsolate", u"\u2067K\u202EC"_s},
                    FeedTextCase{"HebrewLetters", u"\u05D0\u05D1"_s},
                    FeedTextCase{"ArabicLettersAndDigits", u"\u0627\u0644 \u0661\u0662"_s},
                    FeedTextCase{"RightToLeftMark", u"KC\u200F"_s},
                    FeedTextCase{"RightToLeftBeyondTheBasicPlane", u"K\U00010800"_s},
                    FeedTextCase{"Latin", u"KC"_s}),
    [](const testing::TestParamInfo<FeedTextCase> &info) { return std::string(info.param.name); });

// A line and the runs expected from it, in order.
struct RunsCase
{
    const char *name;
    QString line;
    std::vector<Bidi::Run> runs;
};

QUENZO_PRINT_CASE_BY_NAME(RunsCase)

class BidiRuns : public testing::TestWithParam<RunsCase>
{
};

// Laid out run by run, the marks never reach the text engine's choice of fonts.
TEST_P(BidiRuns, EachIsolateIsARunOfItsOwnWithoutItsMarks)
{
    // Compared through Run's operator==, which covers both the text and the direction.
    EXPECT_EQ(Bidi::runs(GetParam().line), GetParam().runs);
}

const QString hebrew = u"\u05D0\u05D1"_s;

// Cases show that override and isolate marks are removed from the runs' text. A run takes its
// direction from its first strong letter, so Latin before Hebrew gives left to right, and a run
// with no strong letter defaults to left to right. An isolate opened but never closed runs to the
// end of the line. A stray closing mark is dropped and its neighbours joined.
INSTANTIATE_TEST_SUITE_P(
    Bidi, BidiRuns,
    testing::Values(
        RunsCase{"OwnTextAlone", u"KC 87%"_s, {{u"KC 87%"_s, Qt::LeftToRight}}},
        RunsCase{"OverrideBeforeOwnText", Bidi::isolated(u"K\u202EC"_s) + u" 87%"_s,
                 {{u"KC"_s, Qt::LeftToRight}, {u" 87%"_s, Qt::LeftToRight}}},
        RunsCase{"HebrewBetweenOwnTexts", u"at "_s + Bidi::isolated(hebrew) + u" 87%"_s,
                 {{u"at "_s, Qt::LeftToRight}, {hebrew, Qt::RightToLeft}, {u" 87%"_s, Qt::LeftToRight}}},
        RunsCase{"LatinBeforeHebrewInOneIsolate", Bidi::isolated(u"KC "_s + hebrew), {{u"KC "_s + hebrew, Qt::LeftToRight}}},
        RunsCase{"NoStrongLetter", Bidi::isolated(u"\u0661\u0662"_s), {{u"\u0661\u0662"_s, Qt::LeftToRight}}},
        RunsCase{"IsolateLeftOpenByElision", u"\u2068"_s + hebrew + u"\u2026"_s, {{hebrew + u"\u2026"_s, Qt::RightToLeft}}},
        RunsCase{"StrayPop", u"KC\u2069 87%"_s, {{u"KC 87%"_s, Qt::LeftToRight}}},
        RunsCase{"Empty", QString(), {}}),
    [](const testing::TestParamInfo<RunsCase> &info) { return std::string(info.param.name); });

TEST(Bidi, APartOfALineReopensTheIsolateItStartsIn)
{
    // The line is the opener, two letters, a space, two letters, the closer, then " 87%", so index
    // 4 is inside the isolate and index 6 is the closer.
    const QString line = Bidi::isolated(hebrew + u" "_s + hebrew) + u" 87%"_s;
    // The part starts inside the isolate, so mid puts the opening mark back in front and keeps the
    // closing one.
    EXPECT_EQ(Bidi::mid(line, 4), u"\u2068"_s + hebrew + u"\u2069 87%"_s);
    // A part that starts at the opener keeps it and is left unclosed.
    EXPECT_EQ(Bidi::mid(line, 0, 4), u"\u2068"_s + hebrew + u" "_s);
    // Index 7 is past the closing mark, so nothing is added.
    EXPECT_EQ(Bidi::mid(line, 7), u" 87%"_s);
}

TEST(Bidi, TextThatCanReorderNothingComesBackAsItIs)
{
    // Text with no right-to-left letters or marks comes back unwrapped, and so does empty text.
    for (const QString &text : {u"KC"_s, u"St. Louis Blues"_s, u"Atlético 2-1 (pen.)"_s, u"3rd & 7 at NE 45"_s,
                                QString()})
        EXPECT_EQ(Bidi::isolated(text), text);
}

} // namespace
