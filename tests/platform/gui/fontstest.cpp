/*
 * Tests the Fonts module: its family has equal-width digits and is the family Qt actually matches,
 * whole sizes map to shared pixel-sized QFont objects, and fractional sizes are both measured and
 * drawn between their whole neighbours. inkWidth draws through Fonts::drawText into an offscreen
 * image and measures the columns holding visible pixels, so the drawing check does not rely on
 * Fonts' own measuring.
 */
#include "platform/gui/fonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/** The width of the drawn ink of `text` in `font`, in device-independent pixels. */
double inkWidth(const Font &font, const QString &text)
{
    // Drawing at four device pixels per logical pixel resolves the ink edges to a quarter of a
    // logical pixel, inside a 400 × 40 logical canvas.
    constexpr int scale = 4;
    QImage image(400 * scale, 40 * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // Starting fully transparent means only pixels the text touched carry alpha.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        Fonts::drawText(painter, QPointF(10, 30), font, text);
    }
    // With left past the last column and right at -1, a text that leaves no ink ends with right <
    // left and a width of 0.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Faint antialiased edges with alpha 64 or below are not counted as ink.
            if (qAlpha(line[x]) > 64) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // The span is inclusive and in device pixels: ink in columns 40 to 99 is 60 device pixels, or
    // 15 logical.
    return right < left ? 0 : double(right - left + 1) / scale;
}

TEST(FontsTest, TheFamilyHasTabularDigits)
{
    ASSERT_FALSE(Fonts::family().isEmpty());
    const QFontMetricsF metrics(Fonts::qfont(Fonts::body));
    for (const QChar digit : u"123456789"_s)
        EXPECT_EQ(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(u'0')) << digit.toLatin1();
    // QFontInfo reports the family Qt really matched, so this fails if another family was
    // substituted.
    EXPECT_EQ(QFontInfo(Fonts::qfont(Fonts::body)).family(), Fonts::family());
}

TEST(FontsTest, WholeSizesArePixelSizesAndAreShared)
{
    const QFont &bold = Fonts::qfont(Fonts::headline);
    EXPECT_EQ(bold.pixelSize(), 13);
    EXPECT_EQ(bold.weight(), QFont::Bold);
    EXPECT_EQ(Fonts::qfont(Fonts::caption).pixelSize(), 10);
    // The same address shows that equal sizes and weights share one cached QFont; headline is 13
    // pixels bold.
    EXPECT_EQ(&Fonts::qfont(Font{13, QFont::Bold}), &bold);
    // weighted keeps body's 13-pixel size and swaps only the weight.
    EXPECT_EQ(Fonts::weighted(Fonts::body, QFont::Medium), (Font{13, QFont::Medium}));
}

TEST(FontsTest, AFractionalSizeIsMeasuredAtItsFraction)
{
    const QString digits = u"0123456789"_s;
    const double at11 = Fonts::advance(Font{11, QFont::Medium}, digits);
    const double at115 = Fonts::advance(Font{11.5, QFont::Medium}, digits);
    const double at12 = Fonts::advance(Font{12, QFont::Medium}, digits);
    // More than half a pixel from each neighbour shows 11.5 is neither rounded to 11 nor to 12.
    EXPECT_GT(at115, at11 + 0.5);
    EXPECT_LT(at115, at12 - 0.5);
    // And close to a straight scaling of the 12 width: at12 × 11.5 / 12.
    EXPECT_NEAR(at115, at12 * 11.5 / 12, 0.5);

    const Fonts::LineMetrics &line = Fonts::lineMetrics(Font{11.5, QFont::Medium});
    EXPECT_GT(line.ascent, Fonts::lineMetrics(Font{11, QFont::Medium}).ascent);
    EXPECT_LT(line.ascent, Fonts::lineMetrics(Font{12, QFont::Medium}).ascent);
}

TEST(FontsTest, AFractionalSizeIsDrawnAtItsFraction)
{
    const QString digits = u"0000000000"_s;
    const double at11 = inkWidth(Font{11, QFont::Medium}, digits);
    const double at115 = inkWidth(Font{11.5, QFont::Medium}, digits);
    const double at12 = inkWidth(Font{12, QFont::Medium}, digits);
    // The same half-pixel gaps must hold for what is actually painted.
    EXPECT_GT(at115, at11 + 0.5);
    EXPECT_LT(at115, at12 - 0.5);
}

TEST(FontsTest, CapHeightLiesBelowTheAscent)
{
    const double cap = Fonts::capHeight(Fonts::body);
    EXPECT_GT(cap, 6);
    EXPECT_LT(cap, Fonts::lineMetrics(Fonts::body).ascent);
    // Exact agreement with QFontMetricsF of the shared body font.
    EXPECT_DOUBLE_EQ(cap, QFontMetricsF(Fonts::qfont(Fonts::body)).capHeight());
}

} // namespace
