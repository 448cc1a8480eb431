#pragma once

// The whole program behind the front end: the frame, the toolkit, --pdf, --help, … It is the
// only name the program's library shows to the front end that loads it.
extern "C" __attribute__((visibility("default"))) int TessoraMain(int argc, char *argv[]);

// Runs TessoraMain, from the program's library (loaded only now) or linked into the executable,
// as the build chose; returns its exit status.
int RunProgram(int argc, char *argv[]);
