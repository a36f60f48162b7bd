#include "plaintooltip.h"

using namespace Qt::Literals::StringLiterals;

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    // <qt> makes the tooltip rich text, so the escaped entities show as the characters.
    return u"<qt>"_s + text.toHtmlEscaped() + u"</qt>"_s;
}
