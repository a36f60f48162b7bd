#pragma once

#include "platform/bundle.h"

#include <QString>
#include <QStringList>

#include <optional>

/**
 * What the command line asks of a start. Argument lists start with the program's name, as
 * QCoreApplication::arguments() does.
 */
namespace CommandLine {

/**
 * The text to print before leaving at once, decided before anything starts (so before a
 * display is needed) by the first "--help", "-h" or "--version": the help or the version
 * line of `bundle`. Nothing when the arguments ask for a run.
 */
[[nodiscard]] std::optional<QString> immediateAnswer(const QStringList &arguments, const Bundle &bundle);

struct Options
{
    /** The whole argument "--balldontlie" was given; "--balldontlie=1" does not count. */
    bool balldontlie = false;
    /** Every other argument, in order. */
    QStringList ignored;
};

/** The options of a run, read from the arguments that Qt left after taking its own. */
[[nodiscard]] Options options(const QStringList &arguments);

/** The warning line written for an argument that is ignored. */
[[nodiscard]] QString ignoredWarning(const QString &argument);

} // namespace CommandLine
