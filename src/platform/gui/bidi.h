#pragma once

#include <QString>

/** Remote text placed among the app's own text without changing the order of what follows it. */
namespace Bidi {

/**
 * `text` as a first-strong isolate with its own directional controls removed, so neither
 * right-to-left letters nor an override can move the scores, percentages and separators
 * drawn after it. Text that could reorder nothing (no right-to-left letters, Arabic digits
 * or directional controls) comes back unchanged.
 */
[[nodiscard]] QString isolated(const QString &text);

} // namespace Bidi
