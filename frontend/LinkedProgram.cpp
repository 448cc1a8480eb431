#include "frontend/ProgramEntry.h"

// The program linked into the executable, where it is not loaded as a library of its own.
int RunProgram(int argc, char *argv[]) {
    return TessoraMain(argc, argv);
}
