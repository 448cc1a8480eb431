#pragma once

#include "control/Command.h"

#include <QByteArray>
#include <optional>

// Sends command to the user's program running on display (empty: $DISPLAY), waits for its reply,
// prints it (a saved file's path on the standard output, a failure on the error output) and
// returns the exit status (control/ExitCodes.h). Needs no application object.
int SendCommand(Command command, const QByteArray &display);

// The program's start when it is asked to do something else: --help, --version, a command for
// the running program or arguments it does not know. Returns the exit status then; none when the
// program is to start as usual. Runs before any application object exists, so a command is
// quick and never touches the widgets.
std::optional<int> RunCommandLineIfAsked(int argc, char **argv);
