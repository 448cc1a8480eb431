// The command line to the running program is not built on Windows yet (it is to go over a named
// pipe private to the user). Both ends say so instead of pretending to have delivered anything.
#include "control/ControlServer.h"
#include "control/plain/CommandClient.h"
#include "control/plain/CommandLineTexts.h"
#include "control/plain/ExitCodes.h"

#include <cstdio>

int SendCommand(Command /*command*/, std::string_view /*display*/) {
    std::fprintf(stderr, "%s\n", std::string(CommandLineTexts::kCommandLineNotOnWindows).c_str());
    return ExitCode::NoConversation;
}

ControlServer::Started ControlServer::Start(const QByteArray & /*display*/, Handler /*handler*/) {
    return Started{nullptr, false, std::string(CommandLineTexts::kCommandLineNotOnWindows)};
}
