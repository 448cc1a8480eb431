#include "platform/Clock.h"

#include <time.h>

namespace {
class SystemClock final : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    // The boot-time clock: no setting of the wall clock moves it, and unlike the monotonic one it
    // goes on while the machine sleeps, so a run still ends when its minutes have passed.
    std::chrono::milliseconds Steady() const override {
        timespec now{};
        ::clock_gettime(CLOCK_BOOTTIME, &now);
        return std::chrono::seconds(now.tv_sec) +
               std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::nanoseconds(now.tv_nsec));
    }
};
} // namespace

std::unique_ptr<Clock> CreateSystemClock() {
    return std::make_unique<SystemClock>();
}
