#pragma once

#include <QRect>
#include <QRegion>
#include <chrono>
#include <vector>

// Decides when the screen in an area just uncovered (the hidden strip's place) shows what the
// windows there redrew. The server paints an uncovered window's background at once and the
// window's program redraws some milliseconds later, after its Expose event; a picture taken in
// between holds a blank band. Each window beneath is judged by itself, so that a window that
// redraws all the time (a video) beside one that redraws once is no reason to wait for ever, and
// one that draws only part of what was uncovered (a terminal's text, not the blank beside it)
// has answered all the same.
class UncoveredRepaint {
public:
    using Ms = std::chrono::milliseconds;
    struct Timing {
        // No drawing for this long after a redraw began: the redraw is over.
        Ms quiet{30};
        // A window beneath that has not begun to redraw by then will not.
        Ms firstAnswer{250};
        // Drawings further apart than this belong to separate redraws.
        Ms redrawGap{8};
        // A window that has drawn in this many separate redraws draws all the time: its first
        // redraw is over, and a quiet moment may never come.
        int redrawsEnough = 3;
    };

    // area: the uncovered rectangle; windowsBeneath: the rectangles of the other windows there,
    // bottom of the stack first (the part of area they leave is the desktop's, where no program
    // is waited for); uncoveredAt: when the area was uncovered and the server's painting of it
    // was over. Drawing before that moment is not passed to Drawn.
    UncoveredRepaint(const QRect &area, const std::vector<QRect> &windowsBeneath, Ms uncoveredAt,
                     Timing timing);
    explicit UncoveredRepaint(const QRect &area, const std::vector<QRect> &windowsBeneath,
                              Ms uncoveredAt)
        : UncoveredRepaint(area, windowsBeneath, uncoveredAt, Timing{}) {}

    // Something drew rect at now (rects outside the area are ignored).
    void Drawn(const QRect &rect, Ms now);
    // Whether every window beneath has redrawn, or is taken not to, by now.
    bool Settled(Ms now) const;

private:
    // What one window (or the desktop) shows of the area.
    struct Part {
        QRegion shown;
        bool expectsRedraw = false;
        int redraws = 0;
        Ms lastDrawn{};
    };
    std::vector<Part> parts_;
    Ms uncoveredAt_;
    Timing timing_;
};
