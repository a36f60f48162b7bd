#include "marketprice.h"

#include <charconv>
#include <system_error>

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

std::optional<double> decimal(QByteArrayView text)
{
    const char *const end = text.data() + text.size();
    const char *at = text.data();
    const bool plus = at != end && *at == '+';
    if (plus || (at != end && *at == '-'))
        ++at;
    qsizetype digits = 0;
    bool point = false;
    for (const char *c = at; c != end; ++c) {
        if (*c >= '0' && *c <= '9')
            ++digits;
        else if (*c == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    // The syntax is checked above; from_chars (which takes no "+") only reads the digits,
    // correctly rounded. A text beyond the range of a double, or below it, is no price.
    const char *const number = plus ? at : text.data();
    double value = 0;
    const std::from_chars_result read = std::from_chars(number, end, value);
    if (read.ec != std::errc() || read.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<double> decimal(QStringView text)
{
    // Only ASCII can be a decimal; anything else fails in the byte reader.
    char bytes[64];
    if (text.size() > qsizetype(sizeof bytes))
        return decimal(QByteArrayView(text.toLatin1()));
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = text[i].unicode() < 0x80 ? char(text[i].unicode()) : '\x7f';
    return decimal(QByteArrayView(bytes, text.size()));
}

} // namespace MarketPrice
