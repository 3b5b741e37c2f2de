#pragma once
// The tick count that paces a walk's progress, driven by a test: each reading is `step` ms after
// the one before, so a step of the walk's interval or more shows every row.
#include "app/progressthrottle.h"
#include "platform/sysenv.h"

namespace walktest {

class SteppingClock {
public:
    explicit SteppingClock(quint32 step = ProgressThrottle::kIntervalMs, quint32 start = 0) : m_now(start), m_step(step)
    {
        platform::setTickSource([this] { return m_now += m_step; });
    }
    ~SteppingClock() { platform::setTickSource(nullptr); }
    SteppingClock(const SteppingClock &) = delete;
    SteppingClock &operator=(const SteppingClock &) = delete;

private:
    quint32 m_now;
    quint32 m_step;
};

} // namespace walktest
