#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What came of reading the clipboard: its picture, nothing (it offers none: text, file lists,
// nothing at all, or its owner went away), or the text of an error (a picture was offered but
// cannot be had: malformed, cut short, too large, or never sent).
struct ClipboardRead {
    std::optional<QImage> picture;
    QString error;
};

// Tells of changes of the system clipboard and reads its picture without ever holding up the
// caller: the program that owns the clipboard may take its time, or never answer.
class ClipboardReader {
public:
    using Done = std::function<void(const ClipboardRead &)>;
    virtual ~ClipboardReader() = default;
    // Starts reading the clipboard as it is now. done runs later on the calling (GUI) thread
    // with what came of it, reads in the order they were started, unless CancelReads comes
    // first.
    virtual void ReadImage(Done done) = 0;
    // Drops every read under way or waiting: their done never runs.
    virtual void CancelReads() = 0;
    // changed runs on the GUI thread each time the clipboard gets new content (any program,
    // this one included), until it is replaced; an empty function stops the notices.
    virtual void WatchChanges(std::function<void()> changed) = 0;
};

std::unique_ptr<ClipboardReader> CreateClipboardReader();
