#pragma once

#include "platform/x11/RootPixelFormat.h"
#include "platform/x11/ShmSegmentPool.h"
#include "platform/x11/XcbConnection.h"

#include <QImage>
#include <QRect>
#include <memory>

// Reads rectangles of the root window over a private connection: through shared memory when the
// server offers it, else with plain GetImage requests.
class XcbRootReader {
public:
    enum class Transport { SharedMemory, GetImage };

    // nullptr when the root window's pixel format is one no picture can be made of.
    static std::unique_ptr<XcbRootReader> Open(std::shared_ptr<XcbConnection> connection,
                                               Transport preferred);

    XcbRootReader(std::shared_ptr<XcbConnection> connection, RootPixelFormat format,
                  Transport transport);

    struct Part {
        QRect rect;          // the part of the wanted rectangle that lies on the root window
        QImage pixels;       // its pixels in QImage::Format_RGB32; null when empty or refused
        bool failed = false; // the server refused or the connection broke
    };
    // A picture read through shared memory uses the segment itself; the segment is reused only
    // after the last copy of the picture is gone.
    Part ReadPartOnRoot(const QRect &wanted);
    Transport transport() const { return transport_; }
    bool IsBroken() const { return connection_->IsBroken(); }

private:
    QImage Read(const QRect &rect);
    QImage ReadShared(const QRect &rect, ShmSegmentPool::Lease lease);
    QImage ReadCopied(const QRect &rect);
    // The read pixels as an RGB32 picture; in place when the format allows, kept by `owner`.
    template <class Owner>
    QImage Picture(Owner owner, uchar *bits, QSize size, qsizetype bytesPerLine) const;
    // The colours of the pixel values of a colormapped screen, as they are now; empty for true
    // colour.
    QVector<QRgb> Colormap() const;

    std::shared_ptr<XcbConnection> connection_;
    RootPixelFormat format_;
    Transport transport_;
    QSize rootSize_;
    std::shared_ptr<ShmSegmentPool> pool_;
};
