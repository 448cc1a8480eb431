// A continuous run's course: start and stop, a picture at every tick for the run time, the run's
// folder, and the end of the run however it comes.
#include "session/ContinuousRun.h"

#include "capture/TimeStamp.h"
#include "core/UserTexts.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/ScreenGrabber.h"
#include "platform/controls/HandlerGuard.h"
#include "platform/controls/MainFormCenter.h"
#include "session/CaptureSession.h"
#include "session/Command.h"
#include "session/RunView.h"
#include "settings/FrameSettings.h"
#include "settings/PathHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdint>
#include <exception>
#include <utility>

namespace {
// a - b with the wrap-around of signed 32-bit arithmetic.
int SubtractWrapping(int a, qint64 b) {
    return int(std::uint32_t(a) - std::uint32_t(std::uint64_t(b)));
}
} // namespace

ContinuousRun::ContinuousRun(Services services, RunView &view, CaptureSession &session,
                             const FrameSettings &settings, const SlideSettings &slides)
    : services_(std::move(services)), view_(view), session_(session), settings_(settings),
      slides_(slides) {
    timer_.SetEnabled(false);
    connect(&timer_, &TTimer::Timer, this, [this] {
        if (tickRunning_)
            return;
        tickRunning_ = true;
        RunHandler(services_.messages, [this] { Tick(); });
        tickRunning_ = false;
    });
}

void ContinuousRun::SetRunning(bool running) {
    if (running != running_)
        Toggle();
}

void ContinuousRun::Toggle() {
    if (running_)
        Stop(End::Stopped);
    else
        Start();
}

void ContinuousRun::Start() {
    running_ = true;
    StartPictures();
    if (settings_.SaveSeriesCaptureToSubDir)
        subFolder_ =
            DatedFolder(settings_.SaveDir_SeriesCapture, RunFolderName(services_.clock.Now()));
    view_.ShowRunning(true);
    startSteady_ = services_.clock.Steady();
    // Where single grabs are slow (a Wayland session's portal) the screen may be streamed for the
    // run's length instead.
    services_.screen.RunStarted(std::chrono::milliseconds(settings_.AutoSaveIntarval),
                                services_.settingsFile);
    timer_.SetInterval(settings_.AutoSaveIntarval);
    timer_.SetEnabled(true);
    KeepDialogsClearOfMainForm(true);
}

void ContinuousRun::Stop(End how) {
    running_ = false;
    timer_.SetEnabled(false);
    KeepDialogsClearOfMainForm(false);
    services_.screen.RunEnded();
    view_.ShowRunning(false);
    if (how == End::Failed) {
        // The folder or the disk has failed: what still waits is not written there again.
        Abandon();
        return;
    }
    if (KeepWaiting() == CaptureOutcome::NoFolder)
        session_.ShowSaveFailedMessage();
    emit Ended(FirstExistingFolder(Folders()));
    if (how == End::TimeUp)
        services_.messages.ShowMessage(UserTexts::SeriesFinished());
}

void ContinuousRun::Tick() {
    const QString target = Target();
    // Whole minutes since the start, days included, truncated; the wall clock may be set meanwhile.
    const qint64 elapsedMinutes = (services_.clock.Steady() - startSteady_).count() / 60000;
    const int remaining = SubtractWrapping(settings_.AutoSavePeriod, elapsedMinutes);
    if (remaining < 0) {
        Stop(End::TimeUp);
        return;
    }
    view_.ShowCountdown(remaining, services_.screen.RunFallsBehind(), settle_.NeverSettles());
    // The program's own windows (a dialog, a box, a menu) are never pictured: while one stands
    // over the area the tick is held, saving nothing and leaving what the run compares with.
    if (view_.OwnWindowOverCaptureArea(settings_.IncldCntrlArea_SeriesCapture))
        return;
    // A tick that fails ends the run before its box is shown. Going on would bring the box back
    // within one interval of its OK, and at short intervals the modal box would keep the stop,
    // settings and exit buttons out of reach for good.
    // A tick that falls due while a capture still awaits the screen is skipped, as a tick
    // during a box is.
    session_.CaptureThen(true, settings_.IncldCntrlArea_SeriesCapture, target,
                         [this](const CaptureSession::Result &result) {
                             if (result.error) {
                                 Stop(End::Failed);
                                 const std::exception_ptr error = result.error;
                                 RunHandler(services_.messages,
                                            [error] { std::rethrow_exception(error); });
                             } else if (result.outcome == CaptureOutcome::NoFolder) {
                                 Stop(End::Failed);
                                 session_.ShowSaveFailedMessage();
                             }
                         });
}

CommandReply ContinuousRun::RemoteStart() {
    if (running_)
        return CommandReply::Done();
    Toggle();
    // The run's folder is tried as its first tick would use it: a caller told the run started
    // must not learn otherwise only from a box at that tick.
    const QString target = Target();
    if (EnsureFolder(target).isEmpty()) {
        Stop(End::Failed);
        CommandReply reply = CommandReply::Failed(UserTexts::SaveFailed());
        reply.afterReply = [this] { session_.ShowSaveFailedMessage(); };
        return reply;
    }
    QTemporaryFile probe(QDir(target).filePath(QStringLiteral(".tessora-XXXXXX")));
    if (!probe.open()) {
        Stop(End::Failed);
        const QString reason = UserTexts::CannotWriteFile(
            QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()), probe.errorString());
        CommandReply reply = CommandReply::Failed(reason);
        reply.afterReply = [this, reason] { services_.messages.ShowException(reason); };
        return reply;
    }
    return CommandReply::Done();
}

void ContinuousRun::ApplyInterval() {
    timer_.SetInterval(settings_.AutoSaveIntarval);
}

void ContinuousRun::StopForShutdown() {
    timer_.SetEnabled(false);
    disconnect(&timer_, nullptr, this, nullptr);
    // A run's screen stream ends with the program, while the bus connection still works.
    if (running_)
        services_.screen.RunEnded();
}

QString ContinuousRun::Target() const {
    return settings_.SaveSeriesCaptureToSubDir ? subFolder_ : settings_.SaveDir_SeriesCapture;
}

QStringList ContinuousRun::Folders() const {
    return {subFolder_, settings_.SaveDir_SeriesCapture};
}

QString ContinuousRun::LastFolder() const {
    // A run's own subfolder exists once the run has saved a picture.
    if (!subFolder_.isEmpty() && QFileInfo(subFolder_).isDir())
        return subFolder_;
    return settings_.SaveDir_SeriesCapture;
}
