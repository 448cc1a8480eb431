#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Where the running program listens for commands: a socket private to its user, one per X display
// (two sessions of one user on different displays never reach each other's program). It lies in
// $XDG_RUNTIME_DIR when that is the user's own private folder, else in /run/user/<uid> when that
// is, else in /tmp/tessora-<uid>, a folder only the user may enter.
struct ControlSocketPlace {
    std::string folder;
    std::string socketPath; // <folder>/tessora-<display>.sock
    std::string lockPath;   // held by the program that listens there
    // Why no place could be given (the folder is not private), for the terminal; empty when it
    // could.
    std::string problem;
};

// The display's part of the socket's name: ":1.0", ":1" and "unix:1" name one X server, as do the
// screens of any display; characters a file name should not carry become "_".
std::string DisplayTag(std::string_view display);

// The display a command goes to: display when named, else $DISPLAY.
std::string DisplayOrDefault(std::string_view display);

// The place for display (empty: $DISPLAY). create makes the fallback folder when missing (the
// program does, a client never does).
ControlSocketPlace FindControlSocketPlace(std::string_view display, bool create);

// Every place where a program of this user may listen for display, in the order a client tries
// them: a client run from cron, su or another session may not have the program's
// $XDG_RUNTIME_DIR. Only private folders of the user's own are given; problem is set when none is
// and the fallback folder exists but is not private.
std::vector<ControlSocketPlace> ControlSocketPlacesToTry(std::string_view display);

// True when path is a socket owned by uid (not a link to one).
bool IsOwnSocket(const std::string &path, uid_t uid);

// True when path is a folder (not a link to one) owned by uid that no one else may enter.
bool IsPrivateFolder(const std::string &path, uid_t uid);
