#pragma once

#include <QImage>
#include <memory>
#include <optional>

// Reads the picture on the system clipboard.
class ClipboardReader {
public:
    virtual ~ClipboardReader() = default;
    // The clipboard's picture, or nullopt when it offers none (text, file lists, nothing).
    // Raises EPlatformError when a picture is offered but cannot be read (malformed, or too
    // large to hold in memory).
    virtual std::optional<QImage> ReadImage() = 0;
};

std::unique_ptr<ClipboardReader> CreateClipboardReader();
