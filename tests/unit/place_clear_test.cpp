#include "platform/controls/MainFormCenter.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *what;
    QSize own;
    QRect avoid;
    QPoint wanted;
    std::optional<QPoint> expected;
};

const QRect kWork(0, 0, 1920, 1080);
// The frame at its first size, centred on the screen.
const QRect kFrame(431, 226, 1058, 615);

TEST(PlaceClearOf, NearestSideWithRoomOrNone) {
    const Case cases[] = {
        {"already clear stays", {300, 120}, kFrame, {10, 10}, QPoint(10, 10)},
        {"touching the frame's edge counts as clear",
         {300, 120},
         kFrame,
         {131, 500},
         QPoint(131, 500)},
        {"a box over the frame goes to the nearest side",
         {300, 120},
         kFrame,
         {810, 480},
         QPoint(810, 841)},
        {"a dialog no side has room for stays", {600, 450}, kFrame, {660, 315}, std::nullopt},
        {"larger than the work area", {2000, 100}, QRect(0, 0, 10, 10), {0, 0}, std::nullopt},
        {"only one side has room",
         {400, 300},
         QRect(0, 0, 1000, 1080),
         {300, 300},
         QPoint(1000, 300)},
        {"kept inside the work area along the side",
         {300, 100},
         QRect(0, 200, 1920, 600),
         {1800, 250},
         QPoint(1620, 100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QPoint> at = PlaceClearOf(c.own, c.avoid, kWork, c.wanted);
        EXPECT_EQ(at, c.expected);
        if (at) {
            EXPECT_FALSE(QRect(*at, c.own).intersects(c.avoid));
            EXPECT_TRUE(kWork.contains(QRect(*at, c.own)));
        }
    }
}

} // namespace
