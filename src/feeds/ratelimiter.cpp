#include "ratelimiter.h"

#include <algorithm>
#include <deque>

namespace {

constexpr qint64 windowMSecs = 60 * 1000;

} // namespace

RateLimiter::RateLimiter(qint64 perMinute, const Clock &clock)
    : m_perMinute(std::max<qint64>(perMinute, 1))
    , m_clock(&clock)
{
}

bool RateLimiter::take()
{
    const QDateTime now = m_clock->now();
    // Stamps leave the window at exactly 60 s; a refusal keeps what this pruning left.
    // Every stamp is tested, so a wall clock set back cannot strand old ones.
    std::erase_if(m_stamps, [&now](const QDateTime &stamp) { return stamp.msecsTo(now) >= windowMSecs; });
    if (static_cast<qint64>(m_stamps.size()) >= m_perMinute)
        return false;
    m_stamps.push_back(now);
    return true;
}
