/*
 * Checks how Symbol draws named icons: which names exist, their natural size, the tint on opaque
 * pixels, how a drawing fits and centres in a rectangle, and how weight changes stroke coverage.
 * inkOf measures any image by summing alpha and boxing the pixels that are at least half covered.
 * drawnOver paints a symbol through Symbol::draw onto an image that was filled first, so a test
 * can tell the icon from what lies under it. The parameterised tint test runs once for each of
 * twelve names.
 */
#include "platform/gui/symbol.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/** The summed coverage of all pixels, and the bounding box of those that are at least half covered. */
struct Ink
{
    // Sum of alpha values from 0 to 255 over every pixel, so a fully opaque 10 by 10 patch adds
    // 25500; the weight test compares these sums.
    int coverage = 0;
    // Starts as a null QRect; uniting it with a one-pixel rect gives that pixel, so the box stays
    // null when no pixel reaches half coverage.
    QRect box;
};

Ink inkOf(const QImage &image)
{
    Ink ink;
    // Converts to non-premultiplied ARGB32 so qAlpha reads plain alpha whatever format the caller
    // passes, such as the premultiplied images from drawnOver.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(argb.pixel(x, y));
            ink.coverage += alpha;
            // 128 is the first alpha value at or above half of 255.
            if (alpha >= 128)
                ink.box |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

/** `name` drawn in `tint` over the whole of an image of `size` first filled with `under`. */
QImage drawnOver(const QColor &under, QSize size, const QString &name, const QColor &tint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Pixels the symbol leaves untouched keep this colour, which lets the tests separate icon from
    // background.
    image.fill(under);
    QPainter painter(&image);
    // The point size 13 and Regular weight are fixed here; the icon is fitted into the whole image
    // rectangle.
    Symbol::draw(painter, QRectF(QPointF(0, 0), size), name, 13, Symbol::Weight::Regular, tint);
    // Ends painting before the image is returned, so everything drawn is in it.
    painter.end();
    return image;
}

class SymbolNameTest : public ::testing::TestWithParam<const char *>
{
};

TEST_P(SymbolNameTest, DrawsTheIconInTheTint)
{
    const QString name = QString::fromLatin1(GetParam());
    // Stops the case before the size checks when the name is unknown.
    ASSERT_TRUE(Symbol::exists(name));
    // For point size 20 the height must lie between 10 and 22, which is a loose bound on the
    // symbol's scale.
    const QSizeF natural = Symbol::naturalSize(name, 20);
    EXPECT_GT(natural.height(), 10);
    EXPECT_LE(natural.height(), 22);

    const QColor tint(0x20, 0x80, 0xC0);
    // Rendered at device pixel ratio 2, then converted to non-premultiplied ARGB32 so that each
    // component compares directly with the tint.
    const QImage image = Symbol::image(name, 20, Symbol::Weight::Regular, tint, 2).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.devicePixelRatio(), 2);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Only nearly opaque pixels are checked, because edge pixels are blended and their
            // colour after unpremultiplying can drift further.
            if (qAlpha(pixel) < 250)
                continue;
            ++opaque;
            // Unpremultiplying an alpha just below 255 may round a component by one.
            EXPECT_NEAR(qRed(pixel), tint.red(), 1) << "at " << x << "," << y;
            EXPECT_NEAR(qGreen(pixel), tint.green(), 1) << "at " << x << "," << y;
            EXPECT_NEAR(qBlue(pixel), tint.blue(), 1) << "at " << x << "," << y;
        }
    }
    // Requires more than 20 checked pixels, so a nearly transparent image cannot pass without
    // checking anything.
    EXPECT_GT(opaque, 20);
}

INSTANTIATE_TEST_SUITE_P(Names, SymbolNameTest,
                         ::testing::Values("sportscourt", "sportscourt.fill", "wifi.slash", "exclamationmark.icloud",
                                           "football.fill", "bell.slash.fill", "exclamationmark.triangle.fill",
                                           "gearshape", "chart.xyaxis.line", "checkmark.circle.fill", "circle", "xmark"),
                         [](const auto &info) {
                             // gtest names allow only letters, digits and underscores, so
                             // "wifi.slash" becomes "wifi_slash".
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(SymbolTest, AnUnknownNameDrawsNothing)
{
    EXPECT_FALSE(Symbol::exists(u"sportscourt.unknown"_s));
    EXPECT_FALSE(Symbol::exists(u""_s));
    // An unknown name gives an empty size and a null image, not a placeholder.
    EXPECT_TRUE(Symbol::naturalSize(u"nothing"_s, 13).isEmpty());
    EXPECT_TRUE(Symbol::image(u"nothing"_s, 13, Symbol::Weight::Regular, Qt::red).isNull());

    const QImage image = drawnOver(Qt::blue, QSize(20, 20), u"nothing"_s, Qt::red);
    // The centre keeps the fill colour, so drawing an unknown name paints nothing.
    EXPECT_EQ(image.pixel(10, 10), QColor(Qt::blue).rgb());
}

TEST(SymbolTest, TheTintColoursOnlyTheIconNotWhatLiesUnderneath)
{
    const QImage image = drawnOver(Qt::blue, QSize(40, 40), u"xmark"_s, Qt::red);
    // Exact equality holds because the crossing is fully covered, so the pixel is pure tint with
    // no blending.
    EXPECT_EQ(image.pixel(20, 20), QColor(Qt::red).rgb()); // where the two strokes cross
    // This point and the next lie between the arms of the X, near the top edge and the left edge.
    EXPECT_EQ(image.pixel(20, 2), QColor(Qt::blue).rgb());
    EXPECT_EQ(image.pixel(1, 20), QColor(Qt::blue).rgb());
}

TEST(SymbolTest, FitsKeepingItsAspectAndIsCentred)
{
    // football.fill is wider than tall: in a tall rectangle its width decides the scale.
    const QImage image = drawnOver(Qt::transparent, QSize(20, 80), u"football.fill"_s, Qt::black);
    // Uses point size 13, the same size drawnOver uses, so this aspect ratio is the one that was
    // drawn.
    const QSizeF natural = Symbol::naturalSize(u"football.fill"_s, 13);
    // The 20-pixel width limits the scale, so the drawn height is 20 × height / width; a natural
    // size of 16 by 12 gives 15.
    const double drawnHeight = 20 * natural.height() / natural.width();
    const QRect box = inkOf(image).box;
    // A width of at least 15 out of 20 shows that the width fills the rectangle.
    EXPECT_GE(box.width(), 15);
    // The extra pixel allows for a partly covered row being rounded into the box.
    EXPECT_LE(box.height(), drawnHeight + 1);
    // For an integer QRect, center() rounds down; adding 0.5 gives the midpoint in pixel-edge
    // coordinates, which should be near 40, the middle of the 80-pixel height.
    EXPECT_NEAR(box.center().y() + 0.5, 40, 2);
}

TEST(SymbolTest, WeightThickensStrokesAndLeavesFilledIconsAlone)
{
    const auto inkAt = [](const char *name, Symbol::Weight weight) {
        // Coverage of the symbol at point size 20 and device pixel ratio 2, drawn in black.
        return inkOf(Symbol::image(QString::fromLatin1(name), 20, weight, Qt::black, 2)).coverage;
    };
    // Strictly greater: each heavier weight adds ink to a stroked icon.
    EXPECT_GT(inkAt("xmark", Symbol::Weight::Bold), inkAt("xmark", Symbol::Weight::Semibold));
    EXPECT_GT(inkAt("xmark", Symbol::Weight::Semibold), inkAt("xmark", Symbol::Weight::Regular));
    // Exact equality: weight adds no ink to the filled football.
    EXPECT_EQ(inkAt("football.fill", Symbol::Weight::Bold), inkAt("football.fill", Symbol::Weight::Regular));
}

} // namespace
