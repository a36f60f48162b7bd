#include "teamcolor.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

/**
 * The horizontal white space trimmed from stored colours: every space separator of
 * Unicode (no-break, en, em, thin, ideographic ...) and the tab, but no line break.
 */
bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

/**
 * The standard unsigned parser in base 16: an optional sign, then hex digits only. "+" is
 * accepted; "-" only when the value is zero, since a negative value does not fit.
 */
std::optional<quint32> parseUnsignedHex(QStringView text)
{
    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + quint32(digit); // at most five or six digits: no overflow
    }
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

double linear(double component)
{
    return component <= 0.03928 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

/** A team's parsable colours, primary first. */
std::vector<Color> candidates(const Team &team)
{
    std::vector<Color> colors;
    if (const std::optional<Color> primary = TeamColor::color(team.color))
        colors.push_back(*primary);
    if (const std::optional<Color> alternate = TeamColor::color(team.altColor))
        colors.push_back(*alternate);
    return colors;
}

const Color &bar(bool dark)
{
    return dark ? TeamColor::darkBar() : TeamColor::lightBar();
}

double ratio(double luminanceA, double luminanceB)
{
    return (std::max(luminanceA, luminanceB) + 0.05) / (std::min(luminanceA, luminanceB) + 0.05);
}

} // namespace

namespace TeamColor {

const Color &darkBar()
{
    static const Color s_darkBar = Color::rgb(0.13, 0.13, 0.14);
    return s_darkBar;
}

const Color &lightBar()
{
    static const Color s_lightBar = Color::rgb(0.93, 0.93, 0.94);
    return s_lightBar;
}

std::optional<Color> color(const std::optional<QString> &hex)
{
    if (!hex)
        return std::nullopt;
    QStringView text(*hex);
    while (!text.isEmpty() && isHorizontalSpace(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isHorizontalSpace(text.back()))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(u'#'))
        text = text.mid(1);
    if (text.size() != 6)
        return std::nullopt;
    const std::optional<quint32> value = parseUnsignedHex(text);
    if (!value)
        return std::nullopt;
    return Color::rgb(((*value >> 16) & 0xFF) / 255.0, ((*value >> 8) & 0xFF) / 255.0, (*value & 0xFF) / 255.0);
}

double luminance(const Color &color)
{
    if (color.isSemantic())
        return 0.5;
    return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) + 0.0722 * linear(color.blue());
}

double contrast(const Color &a, const Color &b)
{
    return ratio(luminance(a), luminance(b));
}

Accent accent(const Team &team, bool dark)
{
    const std::vector<Color> colors = candidates(team);
    if (colors.empty())
        return {Color::semantic(Color::Role::SecondaryLabel), false};

    // Each luminance once: the title asks for four accents on every render.
    const double barLuminance = luminance(bar(dark));
    const double firstLuminance = luminance(colors.front());
    std::vector<double> contrasts{ratio(firstLuminance, barLuminance)};
    for (size_t i = 1; i < colors.size(); ++i)
        contrasts.push_back(ratio(luminance(colors[i]), barLuminance));

    // A later candidate wins only with strictly more contrast, so a tie keeps the primary.
    size_t best = 0;
    for (size_t i = 1; i < colors.size(); ++i) {
        if (contrasts[i] > contrasts[best])
            best = i;
    }
    size_t chosen = 0;
    if (dark && firstLuminance < 0.01)
        chosen = best;
    if (contrasts.front() < 1.3)
        chosen = best;
    return {colors[chosen], contrasts[chosen] < 1.8};
}

ImageRun swatch(const Team &team, double diameter)
{
    const Accent light = accent(team, false);
    const Accent dark = accent(team, true);
    return ImageRun{QSizeF(diameter, diameter), 0,
                    SwatchImage{light.color, light.needsOutline, dark.color, dark.needsOutline}};
}

std::pair<Color, Color> chartColors(const Team &away, const Team &home, bool dark)
{
    const Color &reference = bar(dark);
    const Color neutral = Color::grey(dark ? 0.62 : 0.45);
    const auto legible = [&](const Team &team) {
        std::vector<Color> colors = candidates(team);
        std::erase_if(colors, [&](const Color &c) { return contrast(c, reference) < 1.8; });
        return colors;
    };

    const std::vector<Color> awayColors = legible(away);
    const Color awayColor = awayColors.empty() ? neutral : awayColors.front();

    std::vector<Color> homeColors = legible(home);
    const Color homeFallback = homeColors.empty() ? neutral : homeColors.front();
    homeColors.push_back(neutral);
    for (const Color &candidate : homeColors) {
        // A colour without an sRGB form cannot be compared, so it is taken as it is.
        if (candidate.isSemantic() || awayColor.isSemantic())
            return {awayColor, candidate};
        const double distance = std::hypot(candidate.red() - awayColor.red(), candidate.green() - awayColor.green(),
                                           candidate.blue() - awayColor.blue());
        if (distance > 0.3)
            return {awayColor, candidate};
    }
    return {awayColor, homeFallback};
}

} // namespace TeamColor
