#include "platform/Clock.h"

#include <windows.h>

namespace {
class SystemClock final : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    // The milliseconds since the system started: no setting of the wall clock moves them, and
    // they go on while the machine sleeps, so a run still ends when its minutes have passed.
    std::chrono::milliseconds Steady() const override {
        return std::chrono::milliseconds(GetTickCount64());
    }
};
} // namespace

std::unique_ptr<Clock> CreateSystemClock() {
    return std::make_unique<SystemClock>();
}
