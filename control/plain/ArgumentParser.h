#pragma once

#include "control/plain/Commands.h"

#include <string>
#include <vector>

// What the arguments ask for. The toolkit's own options (-display, -platform, -session, …)
// still start the program as before; with one of ours they only choose the display.
struct ParsedArguments {
    enum class Action { StartProgram, ShowHelp, ShowVersion, SendCommand, Refuse };
    Action action = Action::StartProgram;
    Command command = Command::Capture;
    // The display named by -display, else empty (then $DISPLAY holds).
    std::string display;
    // Why the arguments are refused, for the terminal (UTF-8).
    std::string error;
};

// arguments without the program's name.
ParsedArguments ParseArguments(const std::vector<std::string> &arguments);

// The arguments after the program's name.
std::vector<std::string> ArgumentsOf(int argc, char **argv);
