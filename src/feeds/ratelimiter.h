#pragma once

#include "platform/clock.h"

#include <QDateTime>

#include <deque>

/**
 * A per-minute request budget: at most `perMinute` requests in any sliding 60-second
 * window, read from the given clock. Main thread only; take() runs whole.
 */
class RateLimiter
{
public:
    /** A budget below 1 counts as 1. The clock must outlive the limiter. */
    RateLimiter(qint64 perMinute, const Clock &clock);

    /**
     * Whether a request may be sent now; when it may, the request is counted. A stamp
     * exactly 60 s old no longer counts.
     */
    [[nodiscard]] bool take();

    qint64 perMinute() const { return m_perMinute; }

private:
    qint64 m_perMinute;
    const Clock *m_clock;
    /** Times of the requests granted within the window, oldest first. */
    std::deque<QDateTime> m_stamps;
};
