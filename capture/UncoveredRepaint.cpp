/*
 * Splits the uncovered area into the parts its windows and the desktop show, counts the separate
 * redraws of each part as drawings are reported, and calls the area settled once no part has to be
 * waited for. An empty area yields no parts and is settled at once.
 */
#include "capture/UncoveredRepaint.h"

#include <algorithm>

UncoveredRepaint::UncoveredRepaint(const QRect &area, const std::vector<QRect> &windowsBeneath,
                                   Ms uncoveredAt, Timing timing)
    : uncoveredAt_(uncoveredAt), timing_(timing) {
    // From the top of the stack down: each window shows what those above it leave.
    QRegion left(area);
    for (auto window = windowsBeneath.rbegin(); window != windowsBeneath.rend(); ++window) {
        const QRegion shown = left & *window;
        if (shown.isEmpty())
            continue;
        parts_.push_back({shown, true});
        left -= shown;
    }
    if (!left.isEmpty())
        parts_.push_back({left, false});
}

void UncoveredRepaint::Drawn(const QRect &rect, Ms now) {
    for (Part &part : parts_) {
        if (!part.shown.intersects(rect))
            continue;
        // With a gap of 8 ms, drawings at 10, 15 and 30 ms make two redraws: the second joins the
        // first, the third comes 15 ms later and starts anew.
        if (part.redraws == 0 || now - part.lastDrawn > timing_.redrawGap)
            ++part.redraws;
        part.lastDrawn = now;
    }
}

bool UncoveredRepaint::Settled(Ms now) const {
    return std::all_of(parts_.begin(), parts_.end(), [&](const Part &part) {
        if (part.redraws == 0)
            return !part.expectsRedraw || now - uncoveredAt_ >= timing_.firstAnswer;
        return now - part.lastDrawn >= timing_.quiet || part.redraws >= timing_.redrawsEnough;
    });
}
