/*
 * Translates between commands and their request lines by searching one table in both directions,
 * so an entry added there is both sent and understood.
 */
#include "control/Command.h"

#include <array>
#include <utility>

namespace {
// The one table of request lines; the command line builds the same words from its options.
constexpr std::array<std::pair<Command, const char *>, 9> kRequestLines{{
    {Command::Capture, "capture"},
    {Command::SeriesStart, "series start"},
    {Command::SeriesStop, "series stop"},
    {Command::SeriesToggle, "series toggle"},
    {Command::ClipboardOn, "clipboard on"},
    {Command::ClipboardOff, "clipboard off"},
    {Command::ClipboardToggle, "clipboard toggle"},
    {Command::Show, "show"},
    {Command::Quit, "quit"},
}};
} // namespace

QByteArray RequestLine(Command command) {
    for (const auto &[known, line] : kRequestLines)
        if (known == command)
            return line;
    // Reached for a command without a table entry; the empty line then matches no command when
    // read back.
    return {};
}

// The comparison is exact and case-sensitive: "Series start", or a line still ending in "\n",
// gives none.
std::optional<Command> CommandFromRequestLine(const QByteArray &line) {
    for (const auto &[known, text] : kRequestLines)
        if (line == text)
            return known;
    return std::nullopt;
}
