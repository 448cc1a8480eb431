#pragma once

#include <QDateTime>
#include <memory>

// Local wall-clock time with milliseconds; a fake drives tests across midnight and long runs.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;
};

std::unique_ptr<Clock> CreateSystemClock();
