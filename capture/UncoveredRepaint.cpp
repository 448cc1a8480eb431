#include "capture/UncoveredRepaint.h"

#include <algorithm>

namespace {
// Small enough that a text line or a video's edge falls into cells of its own.
constexpr int kCellSize = 16;
} // namespace

UncoveredRepaint::UncoveredRepaint(const QRect &area, const std::vector<QRect> &windowsBeneath,
                                   Ms uncoveredAt, Timing timing)
    : uncoveredAt_(uncoveredAt), timing_(timing) {
    for (int top = area.top(); top <= area.bottom(); top += kCellSize) {
        for (int left = area.left(); left <= area.right(); left += kCellSize) {
            Cell cell;
            cell.rect = QRect(left, top, kCellSize, kCellSize) & area;
            cell.expectsRedraw =
                std::any_of(windowsBeneath.begin(), windowsBeneath.end(),
                            [&](const QRect &window) { return window.intersects(cell.rect); });
            cells_.push_back(cell);
        }
    }
}

void UncoveredRepaint::Drawn(const QRect &rect, Ms now) {
    for (Cell &cell : cells_) {
        if (!cell.rect.intersects(rect))
            continue;
        if (cell.redraws == 0 || now - cell.lastDrawn > timing_.redrawGap)
            ++cell.redraws;
        cell.lastDrawn = now;
    }
}

bool UncoveredRepaint::Settled(Ms now) const {
    return std::all_of(cells_.begin(), cells_.end(), [&](const Cell &cell) {
        if (cell.redraws == 0)
            return !cell.expectsRedraw || now - uncoveredAt_ >= timing_.firstAnswer;
        return now - cell.lastDrawn >= timing_.quiet || cell.redraws >= timing_.redrawsEnough;
    });
}
