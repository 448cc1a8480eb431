// Continuous capture: a picture at every tick for the run time, skipping near-duplicates, with
// the remaining minutes counted down in the button's hint.
#include "frame/FrameWindow.h"

#include "capture/TimeStamp.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "frame/CompactToolbar.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/ScreenGrabber.h"
#include "platform/controls/MainFormCenter.h"
#include "platform/controls/Timer.h"
#include "settings/PathHelpers.h"

#include <QApplication>
#include <cstdint>

namespace {
// a - b with the wrap-around of signed 32-bit arithmetic.
int SubtractWrapping(int a, qint64 b) {
    return int(std::uint32_t(a) - std::uint32_t(std::uint64_t(b)));
}
} // namespace

void FrameWindow::SeriesCaptureClicked(QObject *) {
    SeriesCaptureRunning = !SeriesCaptureRunning;
    if (!SeriesCaptureRunning) {
        StopSeriesCapture();
        KeepWaitingPicture();
        AnnounceSeriesEnd();
        return;
    }
    run_.Start();
    const QDateTime now = services_.clock.Now();
    if (SaveSeriesCaptureToSubDir)
        SeriesCaptureDir = DatedFolder(SaveDir_SeriesCapture, RunFolderName(now));
    SetSeriesButtonsImage(3);
    SeriesStartTime = services_.clock.Now();
    SeriesStartSteady = services_.clock.Steady();
    // Where single grabs are slow (a Wayland session's portal) the screen may be streamed for the
    // run's length instead.
    services_.screen.RunStarted(std::chrono::milliseconds(AutoSaveIntarval),
                                services_.settingsFile);
    SeriesTimer->SetInterval(AutoSaveIntarval);
    SeriesTimer->SetEnabled(true);
    KeepDialogsClearOfMainForm(true);
}

void FrameWindow::KeepWaitingPicture() {
    if (run_.KeepWaiting() == CaptureOutcome::NoFolder)
        session_.ShowSaveFailedMessage();
}

void FrameWindow::StopSeriesCapture() {
    SeriesTimer->SetEnabled(false);
    KeepDialogsClearOfMainForm(false);
    services_.screen.RunEnded();
    SetSeriesButtonsImage(2);
    SetSeriesButtonsHint(UserTexts::SeriesIdleHint());
}

void FrameWindow::AnnounceSeriesEnd() {
    emit SeriesCaptureEnded(FirstExistingFolder({SeriesCaptureDir, SaveDir_SeriesCapture}));
}

void FrameWindow::SetSeriesButtonsImage(int index) {
    seriesCaptureButton->setImageIndex(index);
    if (compact_)
        compact_->seriesCaptureButton->setImageIndex(index);
    emit CaptureStateChanged();
}

void FrameWindow::SetSeriesButtonsHint(const QString &hint) {
    seriesCaptureButton->setHint(hint);
    if (compact_)
        compact_->seriesCaptureButton->setHint(seriesCaptureButton->Hint());
}

void FrameWindow::SeriesTick(QObject *) {
    const QString target = SaveSeriesCaptureToSubDir ? SeriesCaptureDir : SaveDir_SeriesCapture;
    // Whole minutes since the start, days included, truncated; the wall clock may be set meanwhile.
    const qint64 elapsedMinutes = (services_.clock.Steady() - SeriesStartSteady).count() / 60000;
    const int remaining = SubtractWrapping(AutoSavePeriod, elapsedMinutes);
    if (remaining < 0) {
        SeriesCaptureRunning = false;
        StopSeriesCapture();
        KeepWaitingPicture();
        AnnounceSeriesEnd();
        services_.messages.ShowMessage(UserTexts::SeriesFinished());
        return;
    }
    // Where grabs take longer than the interval (a Wayland session's screenshots), the hint says
    // why the pictures come further apart than set.
    QString hint = UserTexts::SeriesRunningHint(remaining);
    if (const auto behind = services_.screen.RunFallsBehind())
        hint += QLatin1Char('\n') + UserTexts::SeriesSlowerThanInterval(behind->count());
    // Likewise where a slide is kept without waiting because part of the screen never stops
    // changing, so that the user knows to ignore that part.
    if (run_.NeverSettles())
        hint += QLatin1Char('\n') + UserTexts::SeriesNeverSettles();
    SetSeriesButtonsHint(hint);
    // The program's own windows (a dialog, a box, a menu) are never pictured: while one stands
    // over the area the tick is held, saving nothing and leaving what the run compares with.
    if (OwnWindowOverCaptureArea(IncldCntrlArea_SeriesCapture))
        return;
    // A tick that fails ends the run before its box is shown. Going on would bring the box back
    // within one interval of its OK, and at short intervals the modal box would keep the stop,
    // settings and exit buttons out of reach for good.
    // A tick that falls due while a capture still awaits the screen is skipped, as a tick
    // during a box is.
    session_.CaptureThen(true, IncldCntrlArea_SeriesCapture, target,
                         [this](const CaptureSession::Result &result) {
                             if (result.error) {
                                 EndSeriesCaptureAfterFailure();
                                 const std::exception_ptr error = result.error;
                                 Handle([error] { std::rethrow_exception(error); });
                             } else if (result.outcome == CaptureOutcome::NoFolder) {
                                 EndSeriesCaptureAfterFailure();
                                 session_.ShowSaveFailedMessage();
                             }
                         });
}

bool FrameWindow::OwnWindowOverCaptureArea(bool includePanel) const {
    const QRect inside = includePanel ? ClientRect() : CaptureAreaAboveStrip();
    const QRect area(mapToGlobal(inside.topLeft()), inside.size());
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window == this || window == compact_.get() || !window->isVisible() ||
            window->isMinimized())
            continue;
        // A window the window manager never places is either a popup or tooltip (pictured where
        // it stands) or embedded in another program (a tray icon), whose place is not its own.
        const Qt::WindowType type = window->windowType();
        if (window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) && type != Qt::Popup &&
            type != Qt::ToolTip)
            continue;
        if (window->frameGeometry().intersects(area))
            return true;
    }
    return false;
}

void FrameWindow::EndSeriesCaptureAfterFailure() {
    SeriesCaptureRunning = false;
    StopSeriesCapture();
    // The folder or the disk has failed: what still waits is not written there again.
    run_.Abandon();
}

void FrameWindow::OpenSeriesFolderClicked(QObject *) {
    OpenFirstExistingFolder({SeriesCaptureDir, SaveDir_SeriesCapture});
}
