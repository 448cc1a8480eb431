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
    // This tick is one more of waiting; the one that reaches the bound keeps what it sees.
    if (++waitedTicks_ >= MaxWaitTicks()) {
        Reset();
        neverSettles_ = true;
        return Verdict::Keep;
    }
    waiting_ = true;
    return Verdict::Wait;
}

void SettleRule::Reset() {
    waiting_ = false;
    unchangedTicks_ = 0;
    waitedTicks_ = 0;
    neverSettles_ = false;
}
