#pragma once

#include <QString>

class ClipboardChain;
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
    ClipboardChain &clipboardChain;
    ClipboardReader &clipboard;
    // The settings file: the executable's path with its extension replaced by ".ini".
    QString settingsFile;
};
