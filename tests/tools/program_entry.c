/* Runs the program's library as the front end would hand it every start, skipping the front end's
 * own quick path: program_entry LIBRARY [ARGUMENT…] calls TessoraMain("tessora", ARGUMENT…). The
 * end-to-end tests compare what both paths print for the same arguments. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char *argv[]) {
    if (argc < 2) {
        fprintf(stderr, "usage: program_entry LIBRARY [ARGUMENT...]\n");
        return 125;
    }
    void *library = dlopen(argv[1], RTLD_LAZY | RTLD_LOCAL);
    /* ISO C has no conversion from an object pointer to a function pointer; POSIX guarantees
     * that the bytes of dlsym's answer are the function's address. */
    int (*entry)(int, char **) = NULL;
    void *symbol = library ? dlsym(library, "TessoraMain") : NULL;
    memcpy(&entry, &symbol, sizeof entry);
    if (!entry) {
        fprintf(stderr, "program_entry: %s\n", dlerror());
        return 125;
    }
    argv[1] = "tessora";
    return entry(argc - 1, argv + 1);
}
