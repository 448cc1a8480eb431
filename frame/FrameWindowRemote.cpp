// The frame's commands for callers other than its toolbar: each answers how it went.
#include "frame/FrameWindow.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"

#include <QApplication>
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
            (command == Command::SeriesToggle && !run_.Running()))
            return run_.RemoteStart();
        run_.SetRunning(false);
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
