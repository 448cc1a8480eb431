#include "platform/controls/Timer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

int TicksWithin(TTimer &timer, int milliseconds) {
    QSignalSpy spy(&timer, &TTimer::Timer);
    QTest::qWait(milliseconds);
    return spy.count();
}

TEST(TTimer, StartsEnabledAndTicksAtItsInterval) {
    TTimer timer;
    timer.SetInterval(20);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_GE(TicksWithin(timer, 300), 2);
}

TEST(TTimer, DisabledTimerAndZeroIntervalGiveNoTicks) {
    TTimer disabled;
    disabled.SetInterval(10);
    disabled.SetEnabled(false);
    TTimer zero;
    zero.SetInterval(0);
    QSignalSpy disabledSpy(&disabled, &TTimer::Timer);
    QSignalSpy zeroSpy(&zero, &TTimer::Timer);
    QTest::qWait(200);
    EXPECT_EQ(disabledSpy.count(), 0);
    EXPECT_EQ(zeroSpy.count(), 0);
    EXPECT_TRUE(zero.Enabled());
}

// Re-enabling an enabled timer must not restart its count: a tick still comes one interval after
// the first enabling, however often Enabled is set meanwhile.
TEST(TTimer, SettingEnabledToItsValueDoesNotRestartTheCount) {
    TTimer timer;
    timer.SetInterval(400);
    QSignalSpy spy(&timer, &TTimer::Timer);
    QElapsedTimer clock;
    clock.start();
    while (spy.count() == 0 && clock.elapsed() < 5000) {
        timer.SetEnabled(true);
        QTest::qWait(20);
    }
    ASSERT_EQ(spy.count(), 1);
    EXPECT_LT(clock.elapsed(), 2000);
}

// Changing the interval of an enabled timer restarts the count; an unchanged one does not.
TEST(TTimer, ChangingTheIntervalRestartsTheCount) {
    TTimer timer;
    timer.SetInterval(300);
    QSignalSpy spy(&timer, &TTimer::Timer);
    QTest::qWait(200);
    timer.SetInterval(301); // restarts: the next tick is >= 301 ms from here
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_GE(clock.elapsed(), 290);
}

} // namespace
