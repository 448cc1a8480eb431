#pragma once

#include "platform/x11/ShmSegment.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// Shared-memory segments reused from grab to grab. A lent segment comes back when its holder
// lets it go, from any thread; if the pool is gone by then, the segment is freed instead.
class ShmSegmentPool : public std::enable_shared_from_this<ShmSegmentPool> {
public:
    struct GiveBack {
        std::weak_ptr<ShmSegmentPool> pool;
        void operator()(ShmSegment *segment) const;
    };
    using Lease = std::unique_ptr<ShmSegment, GiveBack>;

    explicit ShmSegmentPool(std::shared_ptr<XcbConnection> connection);

    // A segment of at least `bytes` bytes: the smallest idle one that fits, else a new one.
    // Empty when the server refuses a new segment.
    Lease Acquire(std::size_t bytes);

private:
    void Return(std::unique_ptr<ShmSegment> segment);

    // Enough for the picture being made while the caller still holds the previous one.
    static constexpr std::size_t kMaxIdle = 2;

    std::shared_ptr<XcbConnection> connection_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<ShmSegment>> idle_;
};
