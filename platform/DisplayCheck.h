#pragma once

#include <QString>

// Why the program cannot reach a display, in a sentence for the terminal; empty when it can.
// Asked before the application object is made: the toolkit aborts (and dumps core) when it
// finds no display.
QString DisplayProblem(int argc, char **argv);
