#include "control/plain/CommandClient.h"
#include "frontend/ProgramEntry.h"

// The executable links no toolkit: a command for the running program from a script or a desktop
// shortcut is sent and answered before anything else is loaded, which makes it quick. Everything
// else is the program proper.
int main(int argc, char *argv[]) {
    if (const std::optional<int> status = SendCommandIfAsked(argc, argv))
        return *status;
    return RunProgram(argc, argv);
}
