/*
 * Lends shared-memory segments and takes them back for reuse. Acquire hands out a Lease whose
 * deleter, GiveBack, holds only a weak reference to the pool and passes the segment to Return.
 * Both methods touch the idle list under the mutex, but free and create segments outside it. The
 * pool must itself be held by a shared_ptr, or leases would free their segments instead of
 * returning them.
 */
#include "platform/x11/ShmSegmentPool.h"

#include <algorithm>
#include <unistd.h>

namespace {

std::size_t RoundUpToPages(std::size_t bytes) {
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 5000 becomes 8192.
    return (bytes + page - 1) / page * page;
}

} // namespace

void ShmSegmentPool::GiveBack::operator()(ShmSegment *segment) const {
    std::unique_ptr<ShmSegment> owned(segment);
    if (auto owner = pool.lock())
        owner->Return(std::move(owned));
}

ShmSegmentPool::ShmSegmentPool(std::shared_ptr<XcbConnection> connection)
    : connection_(std::move(connection)) {}

ShmSegmentPool::Lease ShmSegmentPool::Acquire(std::size_t bytes) {
    std::vector<std::unique_ptr<ShmSegment>> outgrown;
    {
        std::lock_guard lock(mutex_);
        auto best = idle_.end();
        for (auto it = idle_.begin(); it != idle_.end(); ++it) {
            if ((*it)->size() >= bytes && (best == idle_.end() || (*it)->size() < (*best)->size()))
                best = it;
        }
        if (best != idle_.end()) {
            Lease lease(best->release(), GiveBack{weak_from_this()});
            idle_.erase(best);
            return lease;
        }
        // The pictures have grown: the smaller segments would only sit idle.
        outgrown = std::move(idle_);
        idle_.clear();
    }
    // Freed before the new segment is made, so old and new memory need not exist together.
    outgrown.clear();
    return Lease(ShmSegment::Attach(connection_, RoundUpToPages(bytes)).release(),
                 GiveBack{weak_from_this()});
}

void ShmSegmentPool::Return(std::unique_ptr<ShmSegment> segment) {
    // Declared before the lock so that it is destroyed after the unlock.
    std::unique_ptr<ShmSegment> surplus;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(segment));
    if (idle_.size() > kMaxIdle) {
        auto smallest = std::min_element(idle_.begin(), idle_.end(),
                                         [](auto &a, auto &b) { return a->size() < b->size(); });
        surplus = std::move(*smallest);
        idle_.erase(smallest);
    }
}
