// The frame's commands for callers other than its toolbar: each answers how it went.
#include "forms/Unit1.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QFileInfo>
#include <exception>

namespace {
// The text the standard error box shows for an error (as RunHandler words it).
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
} // namespace

CommandReply TForm1::Perform(Command command) {
    // A box is modal for the toolbar; a command must not open a second one or end the program
    // under it. Bringing the frame forward does neither.
    if (command != Command::Show && QApplication::activeModalWidget())
        return CommandReply::Failed(UserTexts::CommandWhileMessageOpen());
    switch (command) {
    case Command::Capture:
        return RemoteCapture();
    case Command::SeriesStart:
    case Command::SeriesStop:
    case Command::SeriesToggle:
        SetSeriesCaptureRunning(command == Command::SeriesStart ||
                                (command == Command::SeriesToggle && !SeriesCaptureRunning));
        return CommandReply::Done();
    case Command::ClipboardOn:
    case Command::ClipboardOff:
    case Command::ClipboardToggle:
        SetClipboardCaptureOn(command == Command::ClipboardOn ||
                              (command == Command::ClipboardToggle && !ClipboardCaptureOn));
        return CommandReply::Done();
    case Command::Show:
        ShowFrame();
        return CommandReply::Done();
    case Command::Quit: {
        CommandReply reply = CommandReply::Done();
        reply.replyWhenEnded = true;
        reply.afterReply = [this] { ToolButton13Click(this); };
        return reply;
    }
    }
    return CommandReply::Failed(UserTexts::UnknownRequest());
}

CommandReply TForm1::RemoteCapture() {
    CommandReply reply = CommandReply::Failed(UserTexts::CaptureUnderWay());
    // The answer comes when the picture is saved; a capture that is still awaiting the screen
    // takes no second one, as a press meanwhile does not.
    reply.answerLater = [this](std::function<void(CommandReply)> answer) {
        auto answered = std::make_shared<bool>(false);
        const bool started =
            SingleCaptureThen([this, answer, answered](const CaptureResult &result) {
                *answered = true;
                answer(RemoteCaptureReply(result));
            });
        if (!started && !*answered)
            answer(CommandReply::Failed(UserTexts::CaptureUnderWay()));
    };
    return reply;
}

CommandReply TForm1::RemoteCaptureReply(const CaptureResult &result) {
    if (result.error) {
        // The caller hears the reason; the user sees the same error box a click would bring.
        const std::exception_ptr error = result.error;
        CommandReply reply = CommandReply::Failed(ErrorText(error));
        reply.afterReply = [this, error] { Handle([error] { std::rethrow_exception(error); }); };
        return reply;
    }
    switch (result.outcome) {
    case CaptureOutcome::Saved:
        if (result.path.isEmpty())
            return CommandReply::Failed(UserTexts::NothingWrittenForFormat(SaveImgFormat));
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

void TForm1::SetSeriesCaptureRunning(bool running) {
    if (running != SeriesCaptureRunning)
        ToolButton5Click(this);
}

void TForm1::SetClipboardCaptureOn(bool on) {
    if (on != ClipboardCaptureOn)
        ToolButton8Click(this);
}

void TForm1::ShowFrame() {
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
