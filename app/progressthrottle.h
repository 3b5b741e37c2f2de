#pragma once
// How often a long walk shows its progress: a repaint and a pass of the event loop per row cost
// more than the row itself, so the progress is due only when some time has gone by since it was
// last shown, and at the last row so that the final count is always seen.
#include "platform/sysenv.h"

#include <QtGlobal>

class ProgressThrottle {
public:
    static constexpr quint32 kIntervalMs = 50;

    ProgressThrottle() : m_last(platform::tickCount()) {}

    // Whether row i of n is to be shown; true resets the interval.
    bool due(qint32 i, qint32 n)
    {
        const quint32 now = platform::tickCount();
        // Unsigned difference: right across a wrap of the tick count.
        if (i < n && now - m_last < kIntervalMs)
            return false;
        m_last = now;
        return true;
    }

private:
    quint32 m_last;
};
