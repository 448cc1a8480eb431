#pragma once

#include "control/Command.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the arguments ask for. The toolkit's own options (-display, -platform, -session, …)
// still start the program as before; with one of ours they only choose the display.
struct ParsedCommandLine {
    enum class Action { StartProgram, ShowHelp, ShowVersion, SendCommand, Refuse };
    Action action = Action::StartProgram;
    Command command = Command::Capture;
    // The display named by -display, else empty (then $DISPLAY holds).
    QByteArray display;
    // Why the arguments are refused, for the terminal.
    QString error;
};

// arguments without the program's name.
ParsedCommandLine ParseCommandLine(const QStringList &arguments);

// The arguments after the program's name, as text.
QStringList ArgumentsOf(int argc, char **argv);
