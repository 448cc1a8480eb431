// Single captures and the grabs of a run's ticks: the screen under the frame into an image file.
#include "session/CaptureSession.h"

#include "capture/ImageFile.h"
#include "capture/Similarity.h"
#include "capture/TimeStamp.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/ScreenGrabber.h"
#include "platform/controls/HandlerGuard.h"
#include "settings/FrameSettings.h"
#include "settings/PathHelpers.h"

#include <QFileInfo>
#include <QPointer>
#include <memory>

namespace {

// The strip is visible again on every way out of a capture, whether or not it was hidden; not
// once the session (and with it the frame) is gone.
struct ShowStripOnExit {
    QPointer<QObject> session;
    CaptureFrame *frame;
    ~ShowStripOnExit() {
        if (session)
            frame->RestoreStrip();
    }
};

} // namespace

QString ErrorText(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const EPlatformError &platformError) {
        return platformError.Message();
    } catch (const std::exception &otherError) {
        return QString::fromLocal8Bit(otherError.what());
    } catch (...) {
        return QString();
    }
}

CaptureSession::CaptureSession(Services services, CaptureFrame &frame,
                               const FrameSettings &settings, ContinuousRun &run)
    : services_(std::move(services)), frame_(frame), settings_(settings), run_(run) {}

bool CaptureSession::CaptureAndSave(bool checkSimilar, bool includeStrip, const QString &folder) {
    const CaptureOutcome outcome = CaptureInto(checkSimilar, includeStrip, folder);
    if (outcome == CaptureOutcome::NoFolder)
        ShowSaveFailedMessage();
    return outcome == CaptureOutcome::Saved;
}

void CaptureSession::ShowSaveFailedMessage() {
    services_.messages.ShowMessage(UserTexts::SaveFailed());
}

CaptureOutcome CaptureSession::FinishCapture(const CaptureFrame::PreparedGrab &prepared,
                                             bool checkSimilar, bool includeStrip,
                                             const QString &folder, QString *savedPath) {
    const QImage picture = frame_.Grab(prepared, includeStrip);
    // Back at once, not after the file is written: a click meant for the strip meanwhile would
    // fall through to the window beneath.
    frame_.ShowStripAfterGrab();

    if (checkSimilar)
        return run_.Keep(picture, frame_.IgnoreMaskFor(picture.size()), prepared.area, folder);
    // A running run compares only with its own pictures: a single capture meanwhile must not
    // hide the run's next change nor drop the picture that waits to settle.
    if (!run_.Running())
        run_.PrevImage = picture;

    const QString timeStamp = CaptureTimeStamp(services_.clock.Now());
    if (EnsureFolder(folder).isEmpty())
        return CaptureOutcome::NoFolder;
    const QString path = SaveImageFile(picture, settings_.SaveImgFormat, folder, timeStamp);
    if (savedPath)
        *savedPath = path;
    return CaptureOutcome::Saved;
}

CaptureOutcome CaptureSession::CaptureInto(bool checkSimilar, bool includeStrip,
                                           const QString &folder, QString *savedPath) {
    const ShowStripOnExit showStrip{this, &frame_};
    const std::optional<CaptureFrame::PreparedGrab> prepared = frame_.PrepareGrab(includeStrip);
    if (!prepared)
        return CaptureOutcome::NotSaved;
    return FinishCapture(*prepared, checkSimilar, includeStrip, folder, savedPath);
}

bool CaptureSession::CaptureThen(bool checkSimilar, bool includeStrip, const QString &folder,
                                 std::function<void(const Result &)> done) {
    // One capture at a time: presses while the screen is awaited are dropped, not replayed.
    if (captureWaiting_)
        return false;
    // With the strip taken off the screen nothing may run until it is back: the frame's own
    // events would bring it back into the picture. Such a capture waits as a quick one does.
    if (includeStrip) {
        Result result;
        try {
            result.outcome = CaptureInto(checkSimilar, includeStrip, folder, &result.path);
        } catch (...) {
            result.error = std::current_exception();
        }
        done(result);
        return true;
    }
    auto showStrip = std::make_shared<ShowStripOnExit>(ShowStripOnExit{this, &frame_});
    std::optional<CaptureFrame::PreparedGrab> prepared;
    try {
        prepared = frame_.PrepareGrab(includeStrip);
    } catch (...) {
        showStrip.reset();
        done({CaptureOutcome::NotSaved, {}, std::current_exception()});
        return true;
    }
    if (!prepared) {
        showStrip.reset();
        done({});
        return true;
    }
    captureWaiting_ = true;
    const QPointer<CaptureSession> self(this);
    services_.screen.PrepareGrab([self, showStrip, prepared = *prepared, checkSimilar, includeStrip,
                                  folder,
                                  done = std::move(done)](std::exception_ptr error) mutable {
        if (!self)
            return;
        self->captureWaiting_ = false;
        self->frame_.ShowCaptureWaiting(false);
        Result result;
        result.error = error;
        // A tick whose run was stopped meanwhile saves nothing.
        const bool wanted = !checkSimilar || self->run_.Running();
        if (!error && wanted) {
            try {
                result.outcome =
                    self->FinishCapture(prepared, checkSimilar, includeStrip, folder, &result.path);
            } catch (...) {
                result.error = std::current_exception();
            }
        }
        showStrip.reset();
        done(result);
    });
    // Shown only when the screen is awaited: a quick grab has finished by now.
    if (captureWaiting_)
        frame_.ShowCaptureWaiting(true);
    return true;
}

// --- The single capture ------------------------------------------------------------------------

void CaptureSession::SingleCapture() {
    SingleCaptureThen([this](const Result &result) {
        RunHandler(services_.messages, [this, &result] {
            if (result.error)
                std::rethrow_exception(result.error);
            if (result.outcome == CaptureOutcome::NoFolder)
                ShowSaveFailedMessage();
        });
    });
}

QString CaptureSession::SingleCaptureTarget() {
    if (!settings_.SaveSingleCaptureToSubDir)
        return settings_.SaveDir_SnglCapture;
    // Named after the day of each press, so captures after midnight go to the new day.
    // No folder set gives no dated folder either, never one at the root.
    SingleCaptureDir =
        DatedFolder(settings_.SaveDir_SnglCapture, DayFolderName(services_.clock.Now()));
    return SingleCaptureDir;
}

bool CaptureSession::SingleCaptureThen(std::function<void(const Result &)> done) {
    const QString target = SingleCaptureTarget();
    return CaptureThen(false, settings_.IncldCntrlArea_SnglCapture, target,
                       [this, target, done = std::move(done)](const Result &result) {
                           if (!result.error && result.outcome == CaptureOutcome::Saved)
                               emit SingleCaptureSaved(target);
                           done(result);
                       });
}

CommandReply CaptureSession::RemoteCapture() {
    CommandReply reply = CommandReply::Failed(UserTexts::CaptureUnderWay());
    // The answer comes when the picture is saved; a capture that is still awaiting the screen
    // takes no second one, as a press meanwhile does not.
    reply.answerLater = [this](std::function<void(CommandReply)> answer) {
        auto answered = std::make_shared<bool>(false);
        const bool started = SingleCaptureThen([this, answer, answered](const Result &result) {
            *answered = true;
            answer(RemoteCaptureReply(result));
        });
        if (!started && !*answered)
            answer(CommandReply::Failed(UserTexts::CaptureUnderWay()));
    };
    return reply;
}

CommandReply CaptureSession::RemoteCaptureReply(const Result &result) {
    if (result.error) {
        // The caller hears the reason; the user sees the same error box a click would bring.
        const std::exception_ptr error = result.error;
        CommandReply reply = CommandReply::Failed(ErrorText(error));
        reply.afterReply = [this, error] {
            RunHandler(services_.messages, [error] { std::rethrow_exception(error); });
        };
        return reply;
    }
    switch (result.outcome) {
    case CaptureOutcome::Saved:
        if (result.path.isEmpty())
            return CommandReply::Failed(
                UserTexts::NothingWrittenForFormat(settings_.SaveImgFormat));
        return CommandReply::Done(QFileInfo(result.path).absoluteFilePath());
    case CaptureOutcome::NoFolder: {
        CommandReply reply = CommandReply::Failed(UserTexts::SaveFailed());
        reply.afterReply = [this] { ShowSaveFailedMessage(); };
        return reply;
    }
    case CaptureOutcome::NotSaved:
        break;
    }
    return CommandReply::Failed(UserTexts::NothingCaptured());
}
