/*
 * Translates commands to request lines and back by searching one constant table in both
 * directions, so the two functions cannot disagree about a word.
 */
#include "control/plain/Commands.h"

#include <array>
#include <utility>

namespace {
// The one table of request lines; the command line builds the same words from its options.
constexpr std::array<std::pair<Command, std::string_view>, 9> kRequestLines{{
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

std::string_view RequestLine(Command command) {
    for (const auto &[known, line] : kRequestLines)
        if (known == command)
            return line;
    // Reached only by a Command without a table row, so a new enumerator needs its row and a
    // larger array size.
    return {};
}

// The match is exact and the line end must be gone already: "series start" is found, "series
// start\n" and "Series start" are not.
std::optional<Command> CommandFromRequestLine(std::string_view line) {
    for (const auto &[known, text] : kRequestLines)
        if (line == text)
            return known;
    return std::nullopt;
}
