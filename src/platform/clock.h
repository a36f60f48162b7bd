#pragma once

#include <QDateTime>

/** The source of the current time. Services take one so tests can pin and move time. */
class Clock
{
public:
    virtual ~Clock() = default;

    /** The current time, in UTC. */
    [[nodiscard]] virtual QDateTime now() const = 0;

    /** The wall clock of the machine. */
    static const Clock &system();

    /** A time before any other, used to ask for something "at once". */
    [[nodiscard]] static QDateTime distantPast();
};

/** A clock that stands still until told to move. */
class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime now) : m_now(std::move(now)) { }

    QDateTime now() const override { return m_now; }
    void set(QDateTime now) { m_now = std::move(now); }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }
    void advanceMSecs(qint64 msecs) { m_now = m_now.addMSecs(msecs); }

private:
    QDateTime m_now;
};
