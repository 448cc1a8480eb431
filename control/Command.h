#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// What another process may ask of the running program: the toolbar's three ways of saving, showing
// the frame and ending the program. Nothing else is ever accepted.
enum class Command {
    Capture,
    SeriesStart,
    SeriesStop,
    SeriesToggle,
    ClipboardOn,
    ClipboardOff,
    ClipboardToggle,
    Show,
    Quit,
};

// The line a command travels as ("series start"), without the line end.
QByteArray RequestLine(Command command);
// The command a line names exactly; none for anything else.
std::optional<Command> CommandFromRequestLine(const QByteArray &line);

// How the running program answered. text is the saved file's path after a capture, or the
// reason of a failure in the program's own words.
struct CommandReply {
    bool ok = true;
    QString text;
    // Run once the reply has gone out: a failure's message box, the end of the program. The
    // caller is then not kept waiting for the user to confirm a box.
    std::function<void()> afterReply;
    // The reply waits until the program has ended (its settings written).
    bool replyWhenEnded = false;

    static CommandReply Done(const QString &text = {}) { return {true, text, {}, false}; }
    static CommandReply Failed(const QString &reason) { return {false, reason, {}, false}; }
};
