/*
 * Parses the arguments and carries out what they ask for before the program proper starts: it
 * prints a text or sends a command, and hands back the exit status. An empty result tells the
 * caller to go on starting, so a status of 0 must not be mistaken for it.
 */
#include "control/CommandLineMain.h"

#include "control/CommandLine.h"
#include "control/plain/CommandClient.h"
#include "control/plain/ExitCodes.h"
#include "core/AppVersion.h"
#include "core/UserTexts.h"

#include <cstdio>

namespace {
void Print(std::FILE *stream, const QString &text) {
    // The converted bytes are a temporary that lives until fputs has returned, so the pointer
    // stays valid for the call.
    std::fputs(text.toLocal8Bit().constData(), stream);
}
} // namespace

std::optional<int> RunCommandLineIfAsked(int argc, char **argv) {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    switch (parsed.action) {
    case ParsedCommandLine::Action::StartProgram:
        return std::nullopt;
    case ParsedCommandLine::Action::ShowHelp:
        Print(stdout, UserTexts::CommandLineHelp());
        return ExitCode::Success;
    case ParsedCommandLine::Action::ShowVersion:
        Print(stdout, QStringLiteral("tessora %1\n").arg(kAppVersion));
        return ExitCode::Success;
    case ParsedCommandLine::Action::Refuse:
        Print(stderr, UserTexts::CommandLineRefused(parsed.error));
        return ExitCode::Usage;
    case ParsedCommandLine::Action::SendCommand:
        return SendCommand(parsed.command, parsed.display.toStdString());
    }
    return std::nullopt;
}
