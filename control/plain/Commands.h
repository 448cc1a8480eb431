#pragma once

#include <optional>
#include <string_view>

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
std::string_view RequestLine(Command command);
// The command a line names exactly; none for anything else.
std::optional<Command> CommandFromRequestLine(std::string_view line);
