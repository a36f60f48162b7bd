#pragma once

// An environment variable a test sets for a while.

#include <QByteArray>
#include <QtGlobal>

/** Sets an environment variable for as long as it lives. */
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value) : m_name(name) { qputenv(name, value); }
    ~ScopedVariable() { qunsetenv(m_name); }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
};
