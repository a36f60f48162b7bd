#include "marketprice.h"

namespace MarketPrice {

std::optional<double> implied(std::optional<double> bid, std::optional<double> ask, std::optional<double> last)
{
    // Every comparison is written so that NaN fails it. The spread is compared as computed
    // in doubles, so a nominal spread of 0.10 passes or fails with rounding.
    if (bid && ask && *bid > 0 && *ask < 1 && *bid <= *ask && *ask - *bid <= 0.1)
        return (*bid + *ask) * 0.5;
    if (last && *last > 0 && *last < 1)
        return *last;
    return std::nullopt;
}

std::optional<double> decimal(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    // The syntax is checked above; the conversion (C locale) only reads the digits.
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace MarketPrice
