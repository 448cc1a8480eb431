/*
 * Turns the command line into one ParsedArguments: start the program, show help or the version,
 * send a command to a running copy, or refuse. ParseArguments reads the arguments once from left
 * to right, collecting the wishes for help, version and commands, and chooses among them only
 * after the last one. Any argument it cannot accept ends the reading at once, so a mistake
 * outweighs a --help before it. Toolkit options are checked and skipped, and of their values only
 * the display is kept.
 */
#include "control/plain/ArgumentParser.h"

#include "control/plain/CommandLineTexts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace {

// The toolkit's options: kept so that a start with them (a session restoring the program with
// -session, a user choosing -display or -platform) goes on as it always did.
constexpr std::array<std::string_view, 19> kToolkitOptionsWithValue{"platform",
                                                                    "platformpluginpath",
                                                                    "platformtheme",
                                                                    "plugin",
                                                                    "qwindowgeometry",
                                                                    "qwindowicon",
                                                                    "qwindowtitle",
                                                                    "session",
                                                                    "display",
                                                                    "geometry",
                                                                    "style",
                                                                    "stylesheet",
                                                                    "name",
                                                                    "title",
                                                                    "visual",
                                                                    "ncols",
                                                                    "cmap",
                                                                    "im",
                                                                    "inputstyle"};
constexpr std::array<std::string_view, 6> kToolkitFlags{"reverse", "widgetcount", "nograb",
                                                        "dograb",  "sync",        "testability"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N> &names, std::string_view name) {
    // The names are compared whole and with case, so no abbreviation of an option is accepted.
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct Option {
    std::string name;                 // without its dashes
    std::optional<std::string> value; // given as --name=value
};

// Expects an argument that starts with a dash. One or two dashes are dropped and the rest is cut
// at the first equals sign: "--title=a=b" gives "title" and "a=b". "--title=" gives an empty
// value, which is not the same as none.
Option Split(const std::string &argument) {
    const std::string bare = argument.substr(argument.starts_with("--") ? 2 : 1);
    const std::size_t equals = bare.find('=');
    if (equals == std::string::npos)
        return {bare, std::nullopt};
    return {bare.substr(0, equals), bare.substr(equals + 1)};
}

} // namespace

ParsedArguments ParseArguments(const std::vector<std::string> &arguments) {
    ParsedArguments parsed;
    bool help = false;
    bool version = false;
    std::vector<Command> commands;
    // Returns a copy of parsed, so a caller can set the error and leave the function in one
    // statement.
    const auto refuse = [&parsed](std::string error) {
        parsed.action = ParsedArguments::Action::Refuse;
        parsed.error = std::move(error);
        return parsed;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            help = true;
            continue;
        }
        if (argument == "--version") {
            version = true;
            continue;
        }
        // Refuses plain words, an empty argument and a lone "-", so Split gets at least one
        // character after the dash.
        if (!argument.starts_with('-') || argument.size() < 2)
            return refuse(CommandLineTexts::UnknownArgument(argument));
        const Option option = Split(argument);
        // The program's own options need two dashes, while the toolkit's are accepted with one or
        // two. "-quit" is therefore an unknown argument.
        const bool ours = argument.starts_with("--");
        if (ours && (option.name == "capture" || option.name == "show" || option.name == "quit")) {
            if (option.value)
                return refuse(CommandLineTexts::OptionTakesNoValue("--" + option.name));
            // The result is dereferenced unchecked: each name in the condition above must be a
            // request line that CommandFromRequestLine knows.
            commands.push_back(*CommandFromRequestLine(option.name));
            continue;
        }
        if (ours && (option.name == "series" || option.name == "clipboard")) {
            const std::string_view choices =
                option.name == "series" ? "start, stop, toggle" : "on, off, toggle";
            std::optional<std::string> value = option.value;
            // A following argument counts as the choice only if it has no dash: "--series start"
            // uses up both, while "--series --quit" leaves the choice missing and is refused.
            if (!value && i + 1 < arguments.size() && !arguments[i + 1].starts_with('-'))
                value = arguments[++i];
            const auto command =
                value ? CommandFromRequestLine(option.name + ' ' + *value) : std::nullopt;
            // Covers both a missing choice and one that CommandFromRequestLine does not know.
            if (!command)
                return refuse(CommandLineTexts::OptionNeedsChoice("--" + option.name, choices));
            commands.push_back(*command);
            continue;
        }
        // A flag given a value, such as "--sync=1", is not skipped here and ends as an unknown
        // argument.
        if (Contains(kToolkitFlags, option.name) && !option.value)
            continue;
        if (Contains(kToolkitOptionsWithValue, option.name)) {
            std::optional<std::string> value = option.value;
            // Unlike the choices above, the next argument is taken even when it starts with a
            // dash, because a toolkit value may do so, as in "-geometry -0+0".
            if (!value && i + 1 < arguments.size())
                value = arguments[++i];
            if (!value)
                return refuse(CommandLineTexts::OptionNeedsValue(argument));
            // When the display is named more than once, the last one holds.
            if (option.name == "display")
                parsed.display = *value;
            continue;
        }
        return refuse(CommandLineTexts::UnknownArgument(argument));
    }

    // Help goes before the version, and both go before commands: "--quit --help" shows the help
    // and sends nothing. Two commands are refused even when they are the same.
    if (help)
        parsed.action = ParsedArguments::Action::ShowHelp;
    else if (version)
        parsed.action = ParsedArguments::Action::ShowVersion;
    else if (commands.size() > 1)
        return refuse(std::string(CommandLineTexts::kOneCommandAtATime));
    else if (commands.size() == 1) {
        parsed.action = ParsedArguments::Action::SendCommand;
        parsed.command = commands.front();
    }
    // With none of these the action is still StartProgram, as when there were no arguments or only
    // toolkit options.
    return parsed;
}

// An argc of 0 gives an empty range instead of stepping past the array; an argc of 3 copies
// argv[1] and argv[2].
std::vector<std::string> ArgumentsOf(int argc, char **argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}
