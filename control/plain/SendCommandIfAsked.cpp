#include "control/plain/ArgumentParser.h"
#include "control/plain/CommandClient.h"

// Apart from the client, which speaks the platform's way to the running program.
std::optional<int> SendCommandIfAsked(int argc, char **argv) {
    const ParsedArguments parsed = ParseArguments(ArgumentsOf(argc, argv));
    if (parsed.action != ParsedArguments::Action::SendCommand)
        return std::nullopt;
    return SendCommand(parsed.command, parsed.display);
}
