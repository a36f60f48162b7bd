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

} // namespace MarketPrice
