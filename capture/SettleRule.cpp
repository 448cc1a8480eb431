#include "capture/SettleRule.h"

SettleRule::Verdict SettleRule::Next(bool changedFromKept, bool sameAsWaiting) {
    if (!changedFromKept) {
        Reset();
        return Verdict::Drop;
    }
    if (waiting_ && sameAsWaiting)
        ++unchangedTicks_;
    else
        unchangedTicks_ = 0;
    if (unchangedTicks_ >= ticks_) {
        Reset();
        return Verdict::Keep;
    }
    waiting_ = true;
    return Verdict::Wait;
}

void SettleRule::Reset() {
    waiting_ = false;
    unchangedTicks_ = 0;
}
