#include "support/screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

void saveScreenshot(const QImage &image, const QString &name)
{
    const QString folder = QStringLiteral(QUENZO_SCREENSHOTS_DIR);
    ASSERT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
    const QString path = folder + u'/' + name + u".png"_s;
    EXPECT_TRUE(image.save(path, "PNG")) << "cannot write " << path.toStdString();
}

QImage saveScreenshot(QWidget &widget, const QString &name)
{
    const QImage image = widget.grab().toImage();
    saveScreenshot(image, name);
    return image;
}
