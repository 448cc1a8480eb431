#pragma once

#include <optional>

// "tessora --pdf FOLDER [--output FILE]": writes the PDF of the pictures in FOLDER and prints its
// path (exit status 0), or says on the standard error stream why it could not (status 1; 2 for
// arguments it does not understand). Needs no display. Returns nullopt, doing nothing, when the
// arguments do not ask for it.
std::optional<int> RunPdfCommandIfAsked(int argc, char **argv);
