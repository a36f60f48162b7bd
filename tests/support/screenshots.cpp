/*
 * Writes test renderings as PNG files into a folder fixed at build time, and compares two
 * renderings pixel by pixel. When they differ, sameImage() builds a message with the count of
 * differing pixels, their bounding box and the colours of the first one, then saves both images
 * through saveScreenshot() and names the saved paths.
 */
#include "support/screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QRect>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

QString folder()
{
    return QStringLiteral(QUENZO_SCREENSHOTS_DIR);
}

QString pathOf(const QString &name)
{
    // A name "card" becomes <folder>/card.png.
    return folder() + u'/' + name + u".png"_s;
}

std::string describe(const QImage &image)
{
    // For example "200x100 px at scale 2".
    return std::to_string(image.width()) + "x" + std::to_string(image.height()) + " px at scale "
           + QString::number(image.devicePixelRatio()).toStdString();
}

} // namespace

void saveScreenshot(const QImage &image, const QString &name)
{
    // ASSERT_TRUE returns from this function when it fails, so no write is tried into a folder
    // that could not be made.
    ASSERT_TRUE(QDir().mkpath(folder())) << folder().toStdString();
    EXPECT_TRUE(image.save(pathOf(name), "PNG")) << "cannot write " << pathOf(name).toStdString();
}

QImage saveScreenshot(QWidget &widget, const QString &name)
{
    const QImage image = widget.grab().toImage();
    saveScreenshot(image, name);
    return image;
}

testing::AssertionResult sameImage(const QImage &actual, const QImage &expected, const QString &name)
{
    // Both are brought to one 32-bit format so each pixel compares as a single QRgb, whatever
    // format each image came in.
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    std::string difference;
    // A different size or device pixel ratio is reported at once, without a pixel scan.
    if (a.size() != b.size() || a.devicePixelRatio() != b.devicePixelRatio()) {
        difference = "sizes differ: actual " + describe(a) + ", expected " + describe(b);
    } else {
        QRect differing;
        qsizetype count = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < a.height(); ++y) {
            const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
            const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                if (left[x] == right[x])
                    continue;
                if (count++ == 0)
                    first = QPoint(x, y);
                // Uniting one-pixel rects grows the bounding box of all differing pixels; a
                // default QRect is null, so the first union yields just that pixel.
                differing |= QRect(x, y, 1, 1);
            }
        }
        if (count == 0)
            return testing::AssertionSuccess();
        difference = std::to_string(count) + " pixels differ inside x " + std::to_string(differing.left()) + ".."
                     + std::to_string(differing.right()) + ", y " + std::to_string(differing.top()) + ".."
                     + std::to_string(differing.bottom()) + " of " + describe(a) + "; the first at ("
                     + std::to_string(first.x()) + ", " + std::to_string(first.y()) + "): actual "
                     + a.pixelColor(first).name(QColor::HexArgb).toStdString() + ", expected "
                     + b.pixelColor(first).name(QColor::HexArgb).toStdString();
    }
    // Tests that run under several font sets side by side must not write over each other's images.
    const QString fonts = qEnvironmentVariable("QUENZO_TEST_FONTS");
    // With QUENZO_TEST_FONTS set to "dejavu", a name "chart" is saved as chart-dejavu-actual.png
    // and chart-dejavu-expected.png.
    const QString stem = fonts.isEmpty() ? name : name + u'-' + fonts;
    saveScreenshot(actual, stem + u"-actual"_s);
    saveScreenshot(expected, stem + u"-expected"_s);
    return testing::AssertionFailure() << difference << "; saved as " << pathOf(stem + u"-actual"_s).toStdString() << " and "
                                       << pathOf(stem + u"-expected"_s).toStdString();
}
