#pragma once

#include <QDateTime>
#include <QStringView>

#include <optional>

/** Strict readers of numbers and times written as text by services and settings. */
namespace TextParsing {

/**
 * A decimal integer: an optional "+" or "-", then one or more ASCII digits and nothing
 * else, within the 64-bit signed range; absent for anything else, the empty text included.
 */
[[nodiscard]] std::optional<qint64> decimalInteger(QStringView text);

enum class Fraction { Rejected, Allowed };

/**
 * An internet date-time: "yyyy-MM-ddTHH:mm:ss", optionally (when allowed) "." and one or
 * more digits of which the first three count as milliseconds, then "Z" or "±HH:MM".
 * Absent for anything else.
 */
[[nodiscard]] std::optional<QDateTime> internetDateTime(QStringView text, Fraction fraction);

} // namespace TextParsing
