// Prints the settings file's keys, one a line, in the order the program writes them: the
// end-to-end tests take the key list from the program's own table rather than a copy of it.
#include "settings/FrameSettings.h"

#include <cstdio>

int main() {
    for (const Setting &setting : kFrameSettings)
        std::printf("%s\n", setting.key);
    return 0;
}
