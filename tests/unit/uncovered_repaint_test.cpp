/*
 * Feeds UncoveredRepaint the drawings that follow the strip's uncovering and asks once, at a
 * chosen moment, whether the screen beneath has settled. Each case gets a fresh object, its
 * drawings in time order and then the question, so no clock or real screen is involved. The cases
 * cover windows that redraw, stay silent or keep drawing, and windows that partly or wholly hide
 * one another.
 */
#include "capture/UncoveredRepaint.h"

#include <gtest/gtest.h>

namespace {

using Ms = std::chrono::milliseconds;

const QRect kStrip(100, 500, 640, 38);
// A window beneath the left half of the strip; the root beneath the right half.
const QRect kWindowPart(100, 500, 320, 38);
// Starts at 100 + 320 = 420, so the two halves meet without sharing a pixel and a drawing in one
// never counts for the other.
const QRect kRootPart(420, 500, 320, 38);
// A drawing at 5 is 15 ms old when asked at 20, too fresh, but 30 ms old at 35, which settles.
// Drawings 4 ms apart stay one redraw; those 15 ms apart count separately, so the third settles a
// video without any quiet.
constexpr UncoveredRepaint::Timing kTiming{Ms(30), Ms(250), Ms(8), 3};
// Not zero, so times must be measured from the uncovering and not from the clock's start.
constexpr Ms kUncovered{100};

struct Drawing {
    int at; // milliseconds after the uncovering
    QRect rect;
};

// The windows in beneath run from the bottom of the stack to the top: a later one hides what it
// covers of an earlier one. The root is not listed, so an empty list means the desktop alone.
struct Case {
    const char *what;
    std::vector<QRect> beneath;
    std::vector<Drawing> drawings;
    int askedAt; // milliseconds after the uncovering
    bool settled;
};

TEST(UncoveredRepaint, WaitsForEachWindowBeneathToRedrawAndFallQuiet) {
    const std::vector<QRect> window{kWindowPart};
    const std::vector<Case> cases{
        {"only the root beneath: its background is all there is", {}, {}, 0, true},
        {"a window beneath that has not redrawn yet", window, {}, 20, false},
        {"a window that never answers is taken as it is", window, {}, 250, true},
        {"a redraw just begun may go on", window, {{5, kWindowPart}}, 20, false},
        {"a redraw followed by quiet", window, {{5, kWindowPart}}, 35, true},
        {"a window that draws only part of what it shows (text, not the blank beside it)",
         window,
         {{5, QRect(100, 500, 160, 13)}},
         40,
         true},
        {"drawing beside the strip is no redraw of it",
         window,
         {{5, QRect(100, 400, 320, 50)}},
         60,
         false},
        {"drawing on and on in one redraw",
         window,
         {{2, kWindowPart}, {6, kWindowPart}, {10, kWindowPart}, {14, kWindowPart}},
         30,
         false},
        {"a video: frames apart, never quiet, redrawn more than once",
         window,
         {{5, kWindowPart}, {20, kWindowPart}, {35, kWindowPart}},
         40,
         true},
        {"a video over the root part leaves the window part waiting",
         window,
         {{5, kRootPart}, {20, kRootPart}, {35, kRootPart}},
         40,
         false},
        {"the window redrawn once, a video beside it",
         window,
         {{5, kWindowPart}, {10, kRootPart}, {25, kRootPart}, {40, kRootPart}},
         45,
         true},
        {"a window on top of the stack redrawn, the one beneath it still showing a part",
         {QRect(100, 450, 400, 100), QRect(100, 450, 200, 100)},
         {{5, QRect(100, 500, 200, 38)}},
         40,
         false},
        {"a window wholly under another is not waited for",
         {QRect(150, 500, 50, 38), QRect(100, 450, 400, 100)},
         {{5, QRect(100, 500, 400, 38)}},
         40,
         true},
        {"drawing on the desktop part after the uncovering is waited out",
         {},
         {{5, kRootPart}},
         20,
         false},
    };
    for (const Case &c : cases) {
        UncoveredRepaint repaint(kStrip, c.beneath, kUncovered, kTiming);
        for (const Drawing &drawing : c.drawings)
            repaint.Drawn(drawing.rect, kUncovered + Ms(drawing.at));
        EXPECT_EQ(repaint.Settled(kUncovered + Ms(c.askedAt)), c.settled) << c.what;
    }
}

} // namespace
