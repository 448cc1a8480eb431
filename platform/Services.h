#pragma once

#include <QString>

class ClipboardReader;
class Clock;
class FolderBrowser;
class MessageService;
class ScreenGrabber;
class Shell;

// The outside world as the windows see it. The program passes the real services; tests pass
// fakes. The referenced objects outlive every window.
struct Services {
    Clock &clock;
    MessageService &messages;
    Shell &shell;
    FolderBrowser &folderBrowser;
    ScreenGrabber &screen;
    ClipboardReader &clipboard;
    // The settings file: beside the executable (its path with the extension replaced by ".ini")
    // or in the user's configuration folder.
    QString settingsFile;
    // The folder the default capture folders are made in, ending with the separator; empty for
    // the working folder at start.
    QString captureRoot = {};
};
