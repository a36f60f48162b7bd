#include "elidedlabel.h"

#include "platform/gui/bidi.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

/** One line for the eye: line breaks of a remote text become spaces. */
QString oneLine(const QString &text)
{
    QString line = text;
    line.replace(u'\n', u' ').replace(u'\r', u' ').replace(QChar::LineSeparator, u' ').replace(QChar::ParagraphSeparator, u' ');
    return line;
}

/** What assistive tools read of a label: its text, as text, unless it was given a name of its own. */
class ElidedLabelAccessible : public QAccessibleWidget
{
public:
    explicit ElidedLabelAccessible(ElidedLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) { }

    QString text(QAccessible::Text text) const override
    {
        if (text != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(text);
        // Read as shown: the isolation marks around feed text are no words.
        QString spoken;
        for (const Bidi::Run &run : Bidi::runs(oneLine(static_cast<const ElidedLabel *>(object())->text())))
            spoken += run.text;
        return spoken;
    }
};

QAccessibleInterface *labelFactory(const QString &className, QObject *object)
{
    if (className == "ElidedLabel"_L1)
        return new ElidedLabelAccessible(static_cast<ElidedLabel *>(object));
    return nullptr;
}

} // namespace

ElidedLabel::ElidedLabel(Font font, Color color, QWidget *parent) : QWidget(parent), m_font(font), m_color(std::move(color))
{
    // Qt keeps one interface per widget from the first time it is asked for.
    static const bool installed = (QAccessible::installFactory(labelFactory), true);
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QWidget::setFont(Fonts::qfont(m_font));
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    textChanged();
    if (accessibleName().isEmpty()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void ElidedLabel::setTextFont(Font font)
{
    if (font == m_font)
        return;
    m_font = font;
    QWidget::setFont(Fonts::qfont(m_font));
    textChanged();
}

void ElidedLabel::setColor(const Color &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ElidedLabel::setMaxLines(int lines)
{
    lines = std::max(1, lines);
    if (lines == m_maxLines)
        return;
    m_maxLines = lines;
    // Wrapped, its height comes from its width; a fixed policy would hold it to one line.
    QSizePolicy policy(QSizePolicy::Preferred, m_maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
    textChanged();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

void ElidedLabel::textChanged()
{
    const double advance = Bidi::advance(QFontMetricsF(Fonts::qfont(m_font)), oneLine(m_text));
    // A one-line label keeps its height; only a new width needs the layout again.
    if (m_maxLines > 1 || std::ceil(advance) != std::ceil(m_advance))
        updateGeometry();
    m_advance = advance;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetricsF metrics(Fonts::qfont(m_font));
    const QMargins margins = contentsMargins();
    return {int(std::ceil(m_advance)) + margins.left() + margins.right(),
            int(std::ceil(metrics.height())) + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Narrower than its text, a label elides rather than widening the popover.
    const QFontMetricsF metrics(Fonts::qfont(m_font));
    const QMargins margins = contentsMargins();
    const double ellipsis = std::min(m_advance, metrics.horizontalAdvance(QChar(0x2026)));
    return {int(std::ceil(ellipsis)) + margins.left() + margins.right(),
            int(std::ceil(metrics.height())) + margins.top() + margins.bottom()};
}

bool ElidedLabel::hasHeightForWidth() const
{
    return m_maxLines > 1;
}

int ElidedLabel::heightForWidth(int width) const
{
    const QFontMetricsF metrics(Fonts::qfont(m_font));
    const QMargins margins = contentsMargins();
    const qsizetype count = std::max<qsizetype>(1, lines(width - margins.left() - margins.right()).size());
    return int(std::ceil(metrics.height() + double(count - 1) * metrics.lineSpacing())) + margins.top() + margins.bottom();
}

QStringList ElidedLabel::shownLines() const
{
    return m_text.isEmpty() ? QStringList() : lines(contentsRect().width());
}

QStringList ElidedLabel::lines(double width) const
{
    const QFont &font = Fonts::qfont(m_font);
    const QFontMetricsF metrics(font);
    if (m_maxLines == 1)
        return {metrics.elidedText(oneLine(m_text), Qt::ElideRight, width)};

    const QString text = oneLine(m_text);
    QStringList out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A line that starts inside an isolate keeps it.
        if (out.size() == m_maxLines - 1) {
            out << metrics.elidedText(Bidi::mid(text, line.textStart()), Qt::ElideRight, width);
            break;
        }
        out << Bidi::mid(text, line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(Fonts::qfont(m_font));
    painter.setPen(m_color.resolved(palette()));
    const QRectF area = contentsRect();
    const QFontMetricsF metrics(Fonts::qfont(m_font));
    const QStringList shown = lines(area.width());
    const Qt::Alignment alignment = QStyle::visualAlignment(layoutDirection(), m_alignment);
    // Placed by the font's own metrics, never by the laid-out line's, so text from a
    // fallback font cannot move the baseline.
    double top = area.top();
    if (shown.size() == 1) {
        if (alignment & Qt::AlignBottom)
            top = area.bottom() - metrics.height();
        else if (!(alignment & Qt::AlignTop))
            top = area.top() + (area.height() - metrics.height()) / 2;
    }
    for (const QString &line : shown) {
        const double advance = Bidi::advance(metrics, line);
        double left = area.left();
        if (alignment & Qt::AlignRight)
            left = area.right() - advance;
        else if (alignment & Qt::AlignHCenter)
            left = area.left() + (area.width() - advance) / 2;
        Bidi::draw(painter, QPointF(left, top + metrics.ascent()), line);
        top += metrics.lineSpacing();
    }
}
