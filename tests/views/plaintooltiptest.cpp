#include "views/plaintooltip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/** The text Qt shows for a tooltip: read as rich text when it looks like markup, else as it is. */
QString shownText(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

/** The label of the tooltip Qt shows now; null when none shows. */
QLabel *shownTip()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "qtooltip_label"_L1 && widget->isVisible())
            return qobject_cast<QLabel *>(widget);
    }
    return nullptr;
}

struct TipCase
{
    const char *name;
    QString text;
};

void PrintTo(const TipCase &value, std::ostream *out)
{
    *out << value.name;
}

class PlainToolTipTest : public testing::TestWithParam<TipCase>
{
protected:
    void TearDown() override { QToolTip::hideText(); }
};

TEST_P(PlainToolTipTest, ShowsExactlyAsWrittenOnOneLine)
{
    const QString &text = GetParam().text;
    const QString toolTip = plainToolTip(text);
    EXPECT_EQ(shownText(toolTip), text);

    QToolTip::showText(QPoint(200, 200), toolTip);
    QLabel *tip = shownTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(shownText(tip->text()), text);
    // As wide as the text on one line: not folded into a narrow box.
    EXPECT_GE(tip->width(), QFontMetrics(tip->font()).horizontalAdvance(text)) << tip->width();
    EXPECT_LT(tip->height(), 2 * QFontMetrics(tip->font()).lineSpacing()) << tip->height();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PlainToolTipTest,
    testing::Values(TipCase{"RowButton", u"Show how the win odds have moved"_s},
                    TipCase{"Chip", u"Implied win chance on Polymarket: KC 30%, BUF 70%"_s},
                    TipCase{"MarkupInAName", u"Unfollow <b>Bold</b> & <img src=x> Co"_s},
                    TipCase{"AnEntityInAName", u"Unfollow Tom &lt; Jerry"_s},
                    TipCase{"MarkupFurtherIn", u"Run & <u>gun</u> up the middle"_s}),
    [](const testing::TestParamInfo<TipCase> &info) { return std::string(info.param.name); });

TEST(PlainToolTip, AnEmptyTextShowsNoTooltip)
{
    EXPECT_TRUE(plainToolTip(QString()).isEmpty());
}

} // namespace
