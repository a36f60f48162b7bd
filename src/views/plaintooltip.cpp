#include "plaintooltip.h"

#include <QTextDocument>

using namespace Qt::Literals::StringLiterals;

QString plainToolTip(const QString &text)
{
    // Qt reads a tooltip as rich text when it looks like markup, and lays rich text out in a
    // narrow box that breaks even a short line. A text that does not look like markup goes
    // as it is and shows as plain text; one that does is escaped, on lines that do not wrap.
    if (!Qt::mightBeRichText(text))
        return text;
    return u"<p style=\"white-space:pre\">"_s + text.toHtmlEscaped() + u"</p>"_s;
}
