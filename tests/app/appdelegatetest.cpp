/*
 * Checks that a LocaleWatcher installed as an event filter on the application runs its callback
 * once for a locale change and never for a language change.
 */
#include "app/appdelegate.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

TEST(LocaleWatcher, ALocaleChangeOfTheApplicationCallsBack)
{
    int changes = 0;
    LocaleWatcher watcher([&changes] { ++changes; });
    QCoreApplication::instance()->installEventFilter(&watcher);

    QEvent other(QEvent::LanguageChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &other);
    EXPECT_EQ(changes, 0);

    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    EXPECT_EQ(changes, 1);
}
