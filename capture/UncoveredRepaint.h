#pragma once

#include <QRect>
#include <chrono>
#include <vector>

// Decides when the screen in an area just uncovered (the hidden strip's place) shows what the
// windows there redrew. The server paints an uncovered window's background at once and the
// window's client redraws some milliseconds later, after its Expose event; a picture taken in
// between holds a blank band. The area is judged in small cells, so that a window that redraws
// all the time (a video) beside one that redraws once is no reason to wait for ever.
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
        // A cell drawn in this many separate redraws is redrawn all the time: its first redraw
        // is over, and a quiet moment may never come.
        int redrawsEnough = 3;
    };

    // area: the uncovered rectangle; windowsBeneath: the parts of it that other windows show
    // (where a redraw is to come); uncoveredAt: when the area was uncovered and the server's
    // painting of it was over. Drawing before that moment is not passed to Drawn.
    UncoveredRepaint(const QRect &area, const std::vector<QRect> &windowsBeneath, Ms uncoveredAt,
                     Timing timing);
    explicit UncoveredRepaint(const QRect &area, const std::vector<QRect> &windowsBeneath,
                              Ms uncoveredAt)
        : UncoveredRepaint(area, windowsBeneath, uncoveredAt, Timing{}) {}

    // A client drew rect at now (rects outside the area are ignored).
    void Drawn(const QRect &rect, Ms now);
    // Whether every cell has been redrawn, or needs no redraw, by now.
    bool Settled(Ms now) const;

private:
    struct Cell {
        QRect rect;
        bool expectsRedraw = false;
        int redraws = 0;
        Ms lastDrawn{};
    };
    std::vector<Cell> cells_;
    Ms uncoveredAt_;
    Timing timing_;
};
