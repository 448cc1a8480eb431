/*
 * Checks that a window is moved, or shrunk, off a rectangle it must not cover. Table rows give
 * sizes, rectangle, wanted position and expected placement; one loop runs them against the same
 * work area. An empty result stands for no side having room.
 */
#include "platform/controls/MainFormCenter.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *what;
    QSize own;
    // A row that repeats own here forbids shrinking.
    QSize smallest;
    QRect avoid;
    QPoint wanted;
    std::optional<QRect> expected;
};

const QRect kWork(0, 0, 1920, 1080);
// The frame at its first size, centred on the screen.
const QRect kFrame(431, 226, 1058, 615);

TEST(PlaceClearOf, NearestSideWithRoomWholeOrSmaller) {
    const QSize box(300, 120);
    const QSize dialog(600, 450);
    // The box wanted at (810, 480) would move 361 down to the frame's lower edge at 841, but 374
    // up to 106 and 679 to either side, so down wins. The dialog finds 431 free at the left:
    // enough for a smallest width of 400, not for 450.
    const Case cases[] = {
        {"already clear stays", box, box, kFrame, {10, 10}, QRect({10, 10}, box)},
        {"touching the frame's edge counts as clear",
         box,
         box,
         kFrame,
         {131, 500},
         QRect({131, 500}, box)},
        {"a box over the frame goes to the nearest side",
         box,
         box,
         kFrame,
         {810, 480},
         QRect({810, 841}, box)},
        {"a dialog no side has room for stays", dialog, dialog, kFrame, {660, 315}, std::nullopt},
        {"a dialog that may shrink takes the nearest side's width",
         dialog,
         {400, 300},
         kFrame,
         {660, 315},
         QRect(0, 315, 431, 450)},
        {"not below its smallest size", dialog, {450, 300}, kFrame, {660, 315}, std::nullopt},
        {"a side with room keeps the whole window",
         dialog,
         {200, 100},
         QRect(700, 0, 1220, 1080),
         {800, 300},
         QRect(100, 300, 600, 450)},
        {"larger than the work area",
         {2000, 100},
         {2000, 100},
         QRect(0, 0, 10, 10),
         {0, 0},
         std::nullopt},
        {"kept inside the work area along the side",
         {300, 100},
         {300, 100},
         QRect(0, 200, 1920, 600),
         {1800, 250},
         QRect(1620, 100, 300, 100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QRect> placed =
            PlaceClearOf(c.own, c.smallest, c.avoid, kWork, c.wanted);
        EXPECT_EQ(placed, c.expected);
        // A window left at its wanted place and size has nothing further to prove.
        if (placed && *placed != QRect(c.wanted, c.own)) {
            EXPECT_FALSE(placed->intersects(c.avoid));
            EXPECT_TRUE(kWork.contains(*placed));
        }
    }
}

} // namespace
