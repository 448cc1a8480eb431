// The frame's commands for callers other than its toolbar: each answers how it went.
#include "frame/FrameWindow.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/MessageService.h"
#include "settings/PathHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <exception>

CommandReply FrameWindow::Perform(Command command) {
    // A box is modal for the toolbar; a command must not open a second one or end the program
    // under it. Bringing the frame forward does neither.
    if (command != Command::Show && QApplication::activeModalWidget())
        return CommandReply::Failed(UserTexts::CommandWhileMessageOpen());
    switch (command) {
    case Command::Capture:
        return session_.RemoteCapture();
    case Command::SeriesStart:
    case Command::SeriesStop:
    case Command::SeriesToggle:
        if (command == Command::SeriesStart ||
            (command == Command::SeriesToggle && !SeriesCaptureRunning))
            return RemoteSeriesStart();
        SetSeriesCaptureRunning(false);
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
        // The program ends as the exit button ends it, box included when the settings cannot be
        // written; the caller learns of that failure now rather than after the box.
        CommandReply reply = CommandReply::Done();
        try {
            SaveSettings();
            reply.replyWhenEnded = true;
        } catch (...) {
            reply = CommandReply::Failed(ErrorText(std::current_exception()));
        }
        reply.afterReply = [this] { ExitClicked(this); };
        return reply;
    }
    }
    return CommandReply::Failed(UserTexts::UnknownRequest());
}

CommandReply FrameWindow::RemoteSeriesStart() {
    if (SeriesCaptureRunning)
        return CommandReply::Done();
    SetSeriesCaptureRunning(true);
    // The run's folder is tried as its first tick would use it: a caller told the run started
    // must not learn otherwise only from a box at that tick.
    const QString target = SaveSeriesCaptureToSubDir ? SeriesCaptureDir : SaveDir_SeriesCapture;
    if (EnsureFolder(target).isEmpty()) {
        EndSeriesCaptureAfterFailure();
        CommandReply reply = CommandReply::Failed(UserTexts::SaveFailed());
        reply.afterReply = [this] { session_.ShowSaveFailedMessage(); };
        return reply;
    }
    QTemporaryFile probe(QDir(target).filePath(QStringLiteral(".tessora-XXXXXX")));
    if (!probe.open()) {
        EndSeriesCaptureAfterFailure();
        const QString reason = UserTexts::CannotWriteFile(
            QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()), probe.errorString());
        CommandReply reply = CommandReply::Failed(reason);
        reply.afterReply = [this, reason] { services_.messages.ShowException(reason); };
        return reply;
    }
    return CommandReply::Done();
}

void FrameWindow::SetSeriesCaptureRunning(bool running) {
    if (running != SeriesCaptureRunning)
        SeriesCaptureClicked(this);
}

void FrameWindow::SetClipboardCaptureOn(bool on) {
    if (on != ClipboardCaptureOn)
        ClipboardCaptureClicked(this);
}

void FrameWindow::ShowFrame() {
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
