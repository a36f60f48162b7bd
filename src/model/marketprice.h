#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <optional>

/** The price rule that both market feeds apply to a market's quotes. */
namespace MarketPrice {

/**
 * The implied probability of a market, all values probabilities from 0 to 1: the
 * midpoint of bid and ask when the book is sound (bid > 0, ask < 1, bid <= ask,
 * ask - bid <= 0.1), else the last trade when strictly between 0 and 1, else absent.
 * Any NaN fails the test it takes part in.
 */
[[nodiscard]] std::optional<double> implied(std::optional<double> bid, std::optional<double> ask,
                                            std::optional<double> last);

/**
 * A price as the markets write it in text ("0.5600"): an optional sign, digits and an
 * optional fraction, nothing else. Any other text (empty, letters, spaces, exponents,
 * trailing characters) is absent.
 */
[[nodiscard]] std::optional<double> decimal(QStringView text);
/** The same for a text in UTF-8 bytes, read where it lies. */
[[nodiscard]] std::optional<double> decimal(QByteArrayView text);

} // namespace MarketPrice
