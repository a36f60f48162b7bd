/*
 * Gives gtest a predicate for decoding failures: it passes only when the result failed, the error
 * is a decoding error and its key path equals the one named. Each failing branch reports which of
 * these went wrong.
 */
#pragma once

#include "platform/error.h"

#include <QString>

#include <gtest/gtest.h>

/** Whether `result` is a decoding failure that names exactly `keyPath` ("" for the whole body). */
template<typename T>
::testing::AssertionResult failsDecodingAt(const Result<T> &result, const QString &keyPath)
{
    if (result.ok())
        return ::testing::AssertionFailure() << "decoded without an error";
    const DecodingError *error = result.error().decodingError();
    if (!error)
        return ::testing::AssertionFailure() << "not a decoding error: " << result.error().description().toStdString();
    /* The key path is compared exactly, so a failure reported at a parent or a child path does not
       match. */
    if (error->keyPath != keyPath)
        return ::testing::AssertionFailure() << "failed at \"" << error->keyPath.toStdString() << "\": "
                                             << error->reason.toStdString();
    return ::testing::AssertionSuccess();
}
