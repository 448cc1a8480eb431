#include "control/plain/CommandLineTexts.h"
#include "frontend/ProgramEntry.h"

#include <cstdio>
#include <dlfcn.h>
#include <string_view>

namespace {
// Found only where the executable's own search path (its RUNPATH: its folder, then the build's or
// the installed library folder) or the dynamic loader's settings say: never the current folder.
constexpr char kProgramLibrary[] = TESSORA_PROGRAM_LIBRARY;

int CannotLoad(const char *reason) {
    std::fprintf(stderr, "%s\n%s\n", reason ? reason : kProgramLibrary,
                 CommandLineTexts::ProgramLibraryMissing(kProgramLibrary).c_str());
    return 1;
}
} // namespace

int RunProgram(int argc, char *argv[]) {
    static_assert(std::string_view(kProgramLibrary).find('/') == std::string_view::npos,
                  "a bare name: the executable's RUNPATH chooses the folder");
    // Symbols are bound as they are first used, as for a library linked in: the frame's start
    // stays as quick as before. The library stays loaded until the process ends: its objects
    // (the toolkit's, the settings written on the way out) live until then.
    void *library = dlopen(kProgramLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return CannotLoad(dlerror());
    using Entry = int (*)(int, char **);
    const auto entry = reinterpret_cast<Entry>(dlsym(library, "TessoraMain"));
    if (!entry)
        return CannotLoad(dlerror());
    return entry(argc, argv);
}
