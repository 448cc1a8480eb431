// Slide saving as the frame shows it: the regions the near-duplicate test ignores (edited over the
// frame, marked on its sizing frame) and the strip's context menu that reaches them.
#include "frame/FrameWindow.h"

#include "capture/Similarity.h"
#include "core/DevicePixels.h"
#include "core/UserTexts.h"
#include "dialogs/SlideOptionsDialog.h"
#include "frame/IgnoreRegionEditor.h"
#include "platform/MessageService.h"
#include "platform/ScreenGrabber.h"

#include <QPainter>
#include <utility>

namespace {
const QColor kRegionMark(255, 120, 0);
} // namespace

// --- The ignored regions in a run's pictures ------------------------------------------------

SimilarityMask FrameWindow::IgnoreMaskFor(QSize pictureSize) const {
    if (Slides.IgnoreRegions.isEmpty())
        return {};
    // From logical client coordinates to the picture's device pixels, each edge rounded as the
    // capture rectangle's are; the picture starts at the client area's top-left corner.
    const qreal ratio = devicePixelRatioF();
    const QRect frame(QPoint(0, 0), pictureSize);
    QList<QRect> inPicture;
    for (const QRect &r : Slides.IgnoreRegions) {
        // Only the part inside the frame counts; a region wholly outside ignores nothing.
        const QRect inFrame = ScaledToDevice(r, ratio).intersected(frame);
        if (!inFrame.isEmpty())
            inPicture << inFrame;
    }
    return SimilarityMask(pictureSize, inPicture);
}

// --- Ignored regions -------------------------------------------------------------------------

QRect FrameWindow::CaptureAreaAboveStrip() const {
    const QRect client = ClientRect();
    return QRect(client.left(), client.top(), client.width(), client.height() - strip->height());
}

bool FrameWindow::IgnoreRegionsEditing() const {
    return ignoreEditor_ && ignoreEditor_->isVisibleTo(this);
}

void FrameWindow::BeginIgnoreRegionEditing() {
    if (IgnoreRegionsEditing())
        return;
    ignoreEditor_->setGeometry(CaptureAreaAboveStrip());
    // What lies beneath now stays on view while the inside takes the mouse.
    QImage beneath;
    if (ignoreEditor_->width() > 0 && ignoreEditor_->height() > 0) {
        beneath = services_.screen.Grab(ToDevicePixels(*ignoreEditor_));
        beneath.setDevicePixelRatio(devicePixelRatioF());
    }
    ignoreEditor_->Begin(beneath, Slides.IgnoreRegions);
    ignoreEditor_->show();
    UpdateMask();
    activateWindow();
    ignoreEditor_->setFocus(Qt::OtherFocusReason);
}

void FrameWindow::EndIgnoreRegionEditing() {
    if (!IgnoreRegionsEditing())
        return;
    Slides.IgnoreRegions = ignoreEditor_->Regions();
    ignoreEditor_->hide();
    UpdateMask();
    update();
}

void FrameWindow::SetIgnoreRegions(const QList<QRect> &regions) {
    Slides.IgnoreRegions = regions.mid(0, SlideSettings::MaxIgnoreRegions);
    if (IgnoreRegionsEditing())
        ignoreEditor_->SetRegions(Slides.IgnoreRegions);
    update();
}

void FrameWindow::ClearIgnoreRegions() {
    EndIgnoreRegionEditing();
    SetIgnoreRegions({});
}

void FrameWindow::PaintIgnoreRegionMarks(QPainter &painter) const {
    // Along the sizing frame, which no capture holds: each region's extent on all four sides.
    const QRect area = CaptureAreaAboveStrip();
    for (const QRect &region : Slides.IgnoreRegions) {
        const QRect on = region.translated(area.topLeft()).intersected(area);
        if (on.isEmpty())
            continue;
        painter.fillRect(on.left(), 0, on.width(), SizingFrameWidth, kRegionMark);
        painter.fillRect(on.left(), height() - SizingFrameWidth, on.width(), SizingFrameWidth,
                         kRegionMark);
        painter.fillRect(0, on.top(), SizingFrameWidth, on.height(), kRegionMark);
        painter.fillRect(width() - SizingFrameWidth, on.top(), SizingFrameWidth, on.height(),
                         kRegionMark);
    }
}

// --- Options and the strip's menu ------------------------------------------------------------

void FrameWindow::ShowSlideOptions() {
    SlideOptionsDialog dialog(Slides, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const SlideSettings chosen = dialog.Options();
    Slides.WaitUntilSettled = chosen.WaitUntilSettled;
    Slides.SettleTicks = chosen.SettleTicks;
    Slides.WriteRunRecord = chosen.WriteRunRecord;
    Slides.GridPointTolerance = chosen.GridPointTolerance;
}

std::vector<StripMenuEntry> FrameWindow::StripMenuEntries() {
    std::vector<StripMenuEntry> entries;
    if (IgnoreRegionsEditing())
        entries.push_back({UserTexts::EndIgnoreRegionsMenuItem(),
                           [this] { EndIgnoreRegionEditing(); },
                           {},
                           false});
    else
        entries.push_back({UserTexts::IgnoreRegionsMenuItem(),
                           [this] { BeginIgnoreRegionEditing(); },
                           {},
                           false});
    entries.push_back({UserTexts::ClearIgnoreRegionsMenuItem(), [this] { ClearIgnoreRegions(); },
                       [this] { return !Slides.IgnoreRegions.isEmpty() || IgnoreRegionsEditing(); },
                       false});
    entries.push_back(
        {UserTexts::SlideOptionsMenuItem(), [this] { ShowSlideOptions(); }, {}, true});
    // Commands added from outside the frame (a run's PDF, ...) follow in the order added.
    entries.insert(entries.end(), extraMenuEntries_.begin(), extraMenuEntries_.end());
    return entries;
}

void FrameWindow::AddStripMenuEntry(StripMenuEntry entry) {
    extraMenuEntries_.push_back(std::move(entry));
}

void FrameWindow::ShowStripMenu(const QPoint &globalPosition) {
    ShowStripContextMenu(this, StripMenuEntries(), globalPosition);
}
