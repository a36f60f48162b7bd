#include "views/plaintooltip.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(PlainToolTip, MarkupInANameShowsAsWritten)
{
    const QString name = u"Unfollow <b>Bold</b> & <img src=x> Co"_s;
    QTextDocument document;
    document.setHtml(plainToolTip(name));
    EXPECT_EQ(document.toPlainText(), name);
    EXPECT_TRUE(Qt::mightBeRichText(plainToolTip(u"Unfollow Patriots"_s)));
}

TEST(PlainToolTip, AnEmptyTextShowsNoTooltip)
{
    EXPECT_TRUE(plainToolTip(QString()).isEmpty());
}

} // namespace
