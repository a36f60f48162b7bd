#pragma once

#include <QString>

/**
 * A tooltip that shows `text` exactly as written and on one line unless it has line breaks:
 * markup in names and texts from the network is never interpreted. Empty for an empty text,
 * which shows no tooltip.
 */
[[nodiscard]] QString plainToolTip(const QString &text);
