/*
 * Reads the system's current local date and time afresh on each call.
 */
#include "platform/Clock.h"

namespace {
class SystemClock final : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};
} // namespace

std::unique_ptr<Clock> CreateSystemClock() {
    return std::make_unique<SystemClock>();
}
