#pragma once

#include "control/plain/ArgumentParser.h"
#include "session/Command.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's view of the command line: the same parser as the front end's (ParseArguments),
// in the toolkit's types.
struct ParsedCommandLine {
    using Action = ParsedArguments::Action;
    Action action = Action::StartProgram;
    Command command = Command::Capture;
    // The display named by -display, else empty (then $DISPLAY holds).
    QByteArray display;
    // Why the arguments are refused, for the terminal.
    QString error;
};

// arguments without the program's name.
ParsedCommandLine ParseCommandLine(const QStringList &arguments);
// The same for the arguments of main(), byte for byte as the front end reads them.
ParsedCommandLine ParseCommandLine(int argc, char **argv);
