/*
 * Checks AttributedText, a line built from text runs and image runs: comparison by value,
 * measuring, drawing, cutting to a width with an ellipsis, and reading as plain text. Lines are
 * built with append, which returns the line so calls chain. Width, baseline and height are checked
 * against the Fonts metrics, and drawings against single pixels sampled from render()'s output
 * through at(). The palette passed to draw resolves semantic colours and switches swatches between
 * light and dark appearance.
 */
#include "platform/gui/attributedtext.h"

#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Two fonts of different size and weight, so that widths of mixed lines show each run measured in
// its own font.
constexpr Font s_font{13, QFont::Normal};
constexpr Font s_small{11.5, QFont::Medium};

// The light counterpart of darkPalette() in the swatch and colour tests.
QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xF0));
    palette.setColor(QPalette::WindowText, Qt::black);
    return palette;
}

// Defaults: the normal font, black text, and no background.
TextRun text(const QString &value, Font font = s_font, Color foreground = Color::black(),
             std::optional<Color> background = std::nullopt)
{
    return TextRun{value, font, foreground, background};
}

/** Draws `line` at the top-left corner of a transparent image, 4 device pixels a point. */
QImage render(const AttributedText &line, const QPalette &palette, QSize size = QSize(120, 30))
{
    // Four device pixels per point, so samples a quarter point apart land on different pixels.
    constexpr int scale = 4;
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    line.draw(painter, QPointF(0, 0), palette);
    painter.end();
    // Converted out of premultiplied form, so qRgb comparisons see plain colour values.
    return image.convertToFormat(QImage::Format_ARGB32);
}

/** The pixel under the point (x, y) in device-independent pixels. */
QRgb at(const QImage &image, double x, double y)
{
    // Coordinates are scaled and truncated: (10.5, 0.5) reads device pixel (42, 2).
    return image.pixel(int(x * image.devicePixelRatio()), int(y * image.devicePixelRatio()));
}

TEST(AttributedTextTest, ComparesByValue)
{
    AttributedText a;
    // A BlankImage draws nothing and only takes 6 points of width.
    a.append(text(u"KC 21"_s)).append(ImageRun{QSizeF(6, 1), 0, BlankImage{}});
    AttributedText b;
    b.append(text(u"KC 21"_s)).append(ImageRun{QSizeF(6, 1), 0, BlankImage{}});
    EXPECT_EQ(a, b);

    AttributedText otherText;
    otherText.append(text(u"KC 24"_s)).append(ImageRun{QSizeF(6, 1), 0, BlankImage{}});
    EXPECT_NE(a, otherText);

    AttributedText otherColour;
    otherColour.append(text(u"KC 21"_s, s_font, Color::white())).append(ImageRun{QSizeF(6, 1), 0, BlankImage{}});
    EXPECT_NE(a, otherColour);

    AttributedText otherImage;
    otherImage.append(text(u"KC 21"_s)).append(ImageRun{QSizeF(6, 1), 0, SymbolImage{u"xmark"_s, 13, Symbol::Weight::Regular, Color::black()}});
    EXPECT_NE(a, otherImage);

    AttributedText joined;
    joined.append(AttributedText{}.append(text(u"KC 21"_s)));
    joined.append(AttributedText{}.append(ImageRun{QSizeF(6, 1), 0, BlankImage{}}));
    // Appending a whole AttributedText adds its runs, so a line built in pieces equals one built
    // at once.
    EXPECT_EQ(joined, a);
}

TEST(AttributedTextTest, MeasuresAdvancesAndTheTallestRuns)
{
    AttributedText line;
    line.append(text(u"KC 21"_s)).append(ImageRun{QSizeF(6, 1), 0, BlankImage{}}).append(text(u"Q4 2:00"_s, s_small));
    const TextMetrics metrics = line.measure();
    const Fonts::LineMetrics &regular = Fonts::lineMetrics(s_font);
    // The width is the sum of each text run's advance in its own font plus the image's width.
    EXPECT_DOUBLE_EQ(metrics.width, Fonts::advance(s_font, u"KC 21"_s) + 6 + Fonts::advance(s_small, u"Q4 2:00"_s));
    EXPECT_DOUBLE_EQ(metrics.baseline, regular.ascent);
    EXPECT_DOUBLE_EQ(metrics.height, regular.ascent + regular.descent);

    // An image standing higher than the font's ascent, and one hanging below its descent.
    AttributedText tall = line;
    tall.append(ImageRun{QSizeF(4, 30), 2, BlankImage{}});
    // An image 30 tall standing 2 above the baseline reaches 32, above the ascent, so the baseline
    // moves down to 32.
    EXPECT_DOUBLE_EQ(tall.measure().baseline, 32);
    EXPECT_DOUBLE_EQ(tall.measure().height, 32 + regular.descent);
    AttributedText deep = line;
    deep.append(ImageRun{QSizeF(4, 4), -10, BlankImage{}});
    // An offset of -10 hangs the image 10 below the baseline, deeper than the descent, so the
    // height becomes ascent + 10.
    EXPECT_DOUBLE_EQ(deep.measure().height, regular.ascent + 10);

    EXPECT_EQ(AttributedText{}.measure().width, 0);
}

TEST(AttributedTextTest, DrawsMarkupAsPlainText)
{
    AttributedText markup;
    markup.append(text(u"<b>X</b>"_s));
    const QImage image = render(markup, lightPalette());
    const double width = markup.measure().width;
    // Wider than four "X"s, so the tags were measured as literal characters rather than read as
    // markup.
    ASSERT_GT(width, Fonts::advance(s_font, u"X"_s) * 4);
    // The closing ">" is drawn near the end of the literal text's advance.
    bool inkNearTheEnd = false;
    // The column is scanned from the top in quarter-point steps until any ink is found.
    for (double y = 0; y < 16; y += 0.25)
        inkNearTheEnd = inkNearTheEnd || qAlpha(at(image, width - 3, y)) > 0;
    EXPECT_TRUE(inkNearTheEnd);
}

TEST(AttributedTextTest, ABackgroundFillsTheRunsAdvanceFromAscentToDescent)
{
    AttributedText line;
    line.append(ImageRun{QSizeF(10, 1), 0, BlankImage{}});
    line.append(text(u" A "_s, s_font, Color::white(), Color::rgb(1, 0, 0)));
    const QImage image = render(line, lightPalette());
    const Fonts::LineMetrics &metrics = Fonts::lineMetrics(s_font);
    const double advance = Fonts::advance(s_font, u" A "_s);

    // The 10-point blank pushes the text to x = 10, and the red fill covers both the first and the
    // last point rows of ascent plus descent.
    EXPECT_EQ(at(image, 10.5, 0.5), qRgb(255, 0, 0));
    EXPECT_EQ(at(image, 10.5, metrics.ascent + metrics.descent - 0.5), qRgb(255, 0, 0));
    // Transparent left of the run, past its advance, and below its descent.
    EXPECT_EQ(qAlpha(at(image, 9.5, 5)), 0);
    EXPECT_EQ(qAlpha(at(image, 10 + advance + 0.5, 5)), 0);
    EXPECT_EQ(qAlpha(at(image, 12, metrics.ascent + metrics.descent + 0.5)), 0);
}

TEST(AttributedTextTest, AnImageStandsItsOffsetAboveTheBaseline)
{
    AttributedText line;
    line.append(text(u"A"_s));
    line.append(ImageRun{QSizeF(8, 8), 3, SwatchImage{Color::rgb(0, 0, 1), false, Color::rgb(0, 0, 1), false}});
    const QImage image = render(line, lightPalette());
    const double baseline = line.measure().baseline;
    // The image begins after the "A" and is 8 wide, so its centre is 4 further on.
    const double x = Fonts::advance(s_font, u"A"_s) + 4;

    // The bottom edge sits 3 above the baseline and the image is 8 tall, so the centre is at
    // baseline - 7 and the top edge at baseline - 11.
    EXPECT_EQ(at(image, x, baseline - 3 - 4), qRgb(0, 0, 255)); // the disc's centre
    EXPECT_EQ(qAlpha(at(image, x, baseline - 3 + 0.25)), 0);    // just below its bottom edge
    EXPECT_EQ(qAlpha(at(image, x, baseline - 11 - 0.25)), 0);   // just above its top edge
}

TEST(AttributedTextTest, ASwatchFollowsTheAppearanceOfWhatDrawsIt)
{
    AttributedText line;
    line.append(ImageRun{QSizeF(20, 20), 0, SwatchImage{Color::rgb(1, 0, 0), false, Color::rgb(0, 1, 0), true}});
    const QImage light = render(line, lightPalette(), QSize(30, 30));
    const QImage dark = render(line, darkPalette(), QSize(30, 30));

    // The light palette draws the first colour, red. The dark palette draws the second colour,
    // green, whose flag is set.
    EXPECT_EQ(at(light, 10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(at(dark, 10, 10), qRgb(0, 255, 0));
    // Just inside the disc's edge: the plain fill in light, the white ring over it in dark.
    EXPECT_EQ(at(light, 0.8, 10), qRgb(255, 0, 0));
    const QColor ring = QColor::fromRgba(at(dark, 0.8, 10));
    EXPECT_EQ(ring.alpha(), 255);
    // Red and blue above 120 on the ring pixel show white blended over the green fill, which has
    // neither.
    EXPECT_GT(ring.red(), 120);
    EXPECT_GT(ring.blue(), 120);
}

TEST(AttributedTextTest, SemanticColoursResolveAgainstThePalette)
{
    AttributedText line;
    // A large bold run, so the most opaque pixel is inside a solid stroke.
    line.append(text(u"MMMM"_s, Font{40, QFont::Bold}, Color::semantic(Color::Role::Label)));
    const QImage light = render(line, lightPalette(), QSize(200, 60));
    const QImage dark = render(line, darkPalette(), QSize(200, 60));

    // Finds the most opaque pixel of the whole image.
    const auto strongest = [](const QImage &image) {
        QRgb best = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                    best = image.pixel(x, y);
            }
        }
        return QColor::fromRgba(best);
    };
    // The label colour is drawn at 85% opacity, black in light and white in dark, as the red
    // channel shows.
    EXPECT_NEAR(strongest(light).alphaF(), 0.85, 0.01);
    EXPECT_EQ(strongest(light).red(), 0);
    EXPECT_NEAR(strongest(dark).alphaF(), 0.85, 0.01);
    EXPECT_EQ(strongest(dark).red(), 255);
}

} // namespace

// --- Cutting a line to a width ---

namespace {

const QString ellipsis = u"\u2026"_s;

double advance(const QString &value, Font font = s_font)
{
    return Fonts::advance(font, value);
}

} // namespace

TEST(AttributedTextElision, ALineThatFitsStaysAsItIs)
{
    AttributedText line;
    line.append(text(u"KC 27"_s)).append(ImageRun{QSizeF(6, 1), 0, BlankImage{}}).append(text(u"BUF 24"_s));
    // Elided to exactly its measured width, the line comes back unchanged.
    EXPECT_EQ(line.elided(line.measure().width), line);
}

TEST(AttributedTextElision, CutsTheRunWhereTheRoomEndsInThatRunsStyle)
{
    const Color blue = Color::rgb(0, 0, 1);
    AttributedText line;
    line.append(text(u"KC 27"_s)).append(ImageRun{QSizeF(6, 1), 0, BlankImage{}});
    line.append(text(u"BUF 24 · 4th"_s, s_small, blue, Color::white()));
    // Room for "BUF 2" and the ellipsis in the small font. The extra 0.01 keeps rounding from
    // dropping the last character, and the ellipsis keeps that run's font, colours and background.
    const double width = advance(u"KC 27"_s) + 6 + advance(u"BUF 2"_s, s_small) + advance(ellipsis, s_small) + 0.01;

    AttributedText expected;
    expected.append(text(u"KC 27"_s)).append(ImageRun{QSizeF(6, 1), 0, BlankImage{}});
    expected.append(text(u"BUF 2"_s + ellipsis, s_small, blue, Color::white()));
    EXPECT_EQ(line.elided(width), expected);
}

TEST(AttributedTextElision, BeforeAnImageThatDoesNotFitTheEllipsisTakesTheStyleOfTheTextBefore)
{
    const Color red = Color::rgb(1, 0, 0);
    AttributedText line;
    line.append(text(u"KC"_s, s_font, red, Color::white())).append(ImageRun{QSizeF(50, 9), 0, BlankImage{}});
    line.append(text(u"BUF"_s));
    // The 50-wide image cannot fit in the 10 points left, so it and all that follows are dropped.
    // The ellipsis takes the red text colour of "KC" but no background.
    const double width = advance(u"KC"_s) + advance(ellipsis) + 10;

    AttributedText expected;
    expected.append(text(u"KC"_s, s_font, red, Color::white())).append(text(ellipsis, s_font, red));
    EXPECT_EQ(line.elided(width), expected);
}

TEST(AttributedTextElision, DropsTheSpacesBeforeTheEllipsis)
{
    AttributedText line;
    line.append(text(u"KC   BUF"_s));
    AttributedText expected;
    expected.append(text(u"KC"_s + ellipsis));
    // The room includes the three spaces, yet they are dropped before the ellipsis.
    EXPECT_EQ(line.elided(advance(u"KC   "_s) + advance(ellipsis) + 0.01), expected);
}

TEST(AttributedTextElision, FitsEveryWidthWithWholeCharactersOnly)
{
    // Each accented e is two code points: a cut between them would strip the accent.
    AttributedText line;
    // "x" plus twelve two-code-point characters makes 25 code units, so any cut at a character
    // boundary keeps an odd length.
    line.append(text(u"x"_s + QString(u"e\u0301"_s).repeated(12)));
    const double full = line.measure().width;
    // Every width from the ellipsis alone up to the full line, in half-point steps.
    for (double width = advance(ellipsis); width < full; width += 0.5) {
        const AttributedText cut = line.elided(width);
        ASSERT_EQ(cut.runs().size(), 1u);
        const QString value = std::get<TextRun>(cut.runs().front()).text;
        ASSERT_TRUE(value.endsWith(ellipsis)) << width;
        const QString kept = value.chopped(1);
        EXPECT_LE(cut.measure().width, width) << width;
        EXPECT_TRUE(std::get<TextRun>(line.runs().front()).text.startsWith(kept)) << width;
        // Empty when only the ellipsis fits. Otherwise the odd length means "x" plus whole pairs,
        // never a lone letter without its accent.
        EXPECT_TRUE(kept.isEmpty() || kept.size() % 2 == 1) << width << " " << kept.toStdString();
    }
}

TEST(AttributedTextPlainText, ReadsTheWordsWithASpaceForEachGapAndNothingForPictures)
{
    const ImageRun swatch{QSizeF(9, 9), 0, SwatchImage{Color::black(), false, Color::black(), false}};
    const ImageRun gap{QSizeF(6, 1), 0, BlankImage{}};
    const ImageRun ball{QSizeF(14, 11), 0, SymbolImage{u"football.fill"_s, 13, Symbol::Weight::Semibold, Color::black()}};
    AttributedText line;
    // Swatch, gap and symbol images give no text, and the lone space runs and the padding inside a
    // text run fold into single spaces.
    line.append(swatch).append(text(u" "_s)).append(text(u"KC 27"_s)).append(gap).append(swatch).append(text(u" "_s));
    line.append(text(u" BUF 24 · TD "_s)).append(gap).append(ball).append(gap).append(text(u"7:00\u202FPM"_s));
    // Spaces come once and not at the ends; a no-break space in a time stays.
    EXPECT_EQ(line.plainText(), u"KC 27 BUF 24 · TD 7:00\u202FPM"_s);
    // An empty line gives a null QString.
    EXPECT_EQ(AttributedText().plainText(), QString());
}
