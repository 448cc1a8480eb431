#pragma once

#include <optional>

// The program's start when it is asked to do something else: --help, --version, a command for
// the running program or arguments it does not know. Returns the exit status then; none when the
// program is to start as usual. Runs before any application object exists, so a command is
// quick and never touches the widgets. (The front end sends a command for the running program
// itself; one that reaches the program anyway goes the same way.)
std::optional<int> RunCommandLineIfAsked(int argc, char **argv);
