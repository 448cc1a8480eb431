#pragma once

#include "control/plain/Commands.h"

#include <optional>
#include <string_view>

// Sends command to the user's program running on display (empty: $DISPLAY), waits for its reply,
// prints it (a saved file's path on the standard output, a failure on the error output) and
// returns the exit status (control/plain/ExitCodes.h). Needs neither the toolkit nor a display.
int SendCommand(Command command, std::string_view display);

// A command for the running program when the arguments are exactly one (--capture, --series X,
// --clipboard X, --show, --quit, with the toolkit's options around it): sends it and returns the
// exit status. None for anything else (a plain start, --help, arguments refused), which the
// program itself answers.
std::optional<int> SendCommandIfAsked(int argc, char **argv);
