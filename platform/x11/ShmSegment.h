#pragma once

#include "platform/x11/XcbConnection.h"

#include <QtGlobal>
#include <cstddef>
#include <memory>
#include <xcb/shm.h>

// Memory shared with the X server, which writes grabbed pixels straight into it. The memory stays
// mapped as long as this object lives, also after the connection has closed.
class ShmSegment {
public:
    // nullptr when the server cannot share memory with us (no MIT-SHM 1.2, a remote server,
    // out of memory).
    static std::unique_ptr<ShmSegment> Attach(const std::shared_ptr<XcbConnection> &connection,
                                              std::size_t bytes);
    ~ShmSegment();
    ShmSegment(const ShmSegment &) = delete;
    ShmSegment &operator=(const ShmSegment &) = delete;

    uchar *data() const { return static_cast<uchar *>(mapping_.get()); }
    std::size_t size() const { return mapping_.get_deleter().bytes; }
    xcb_shm_seg_t id() const { return id_; }

    struct Unmap {
        std::size_t bytes = 0;
        void operator()(void *address) const;
    };
    using Mapping = std::unique_ptr<void, Unmap>;

    ShmSegment(std::weak_ptr<XcbConnection> connection, Mapping mapping, xcb_shm_seg_t id);

private:
    std::weak_ptr<XcbConnection> connection_;
    Mapping mapping_;
    xcb_shm_seg_t id_;
};
