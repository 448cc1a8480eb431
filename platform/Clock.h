#pragma once

#include <QDateTime>
#include <chrono>
#include <memory>

// The time for names, and the time for lengths of time; a fake drives tests across midnight, long
// runs and clock steps.
class Clock {
public:
    virtual ~Clock() = default;
    // Local wall-clock time with milliseconds. It jumps when the clock is set or corrected.
    virtual QDateTime Now() const = 0;
    // Time since some fixed moment that no setting of the wall clock moves: for measuring how
    // long something has run.
    virtual std::chrono::milliseconds Steady() const = 0;
};

std::unique_ptr<Clock> CreateSystemClock();
