/*
 * Drives a QTimer from two settings, enabled and interval; every effective change stops it and
 * starts a fresh count.
 */
#include "platform/controls/Timer.h"

TTimer::TTimer(QObject *parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TTimer::Timer);
    Apply();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Apply();
}

void TTimer::SetInterval(int milliseconds) {
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    Apply();
}

void TTimer::Apply() {
    timer_.stop();
    // QTimer itself would treat 0 as firing on every pass of the event loop.
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
}
