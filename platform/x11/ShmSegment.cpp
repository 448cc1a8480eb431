#include "platform/x11/ShmSegment.h"

#include "core/UniqueFd.h"
#include "platform/x11/XcbReply.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

ShmSegment::Mapping MapShared(int fd, std::size_t bytes) {
    void *address = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED)
        return ShmSegment::Mapping(nullptr, {bytes});
    return ShmSegment::Mapping(address, {bytes});
}

} // namespace

void ShmSegment::Unmap::operator()(void *address) const {
    ::munmap(address, bytes);
}

std::unique_ptr<ShmSegment> ShmSegment::Attach(const std::shared_ptr<XcbConnection> &connection,
                                               std::size_t bytes) {
    // An anonymous memory file: nothing is left behind in the system if this process dies.
    UniqueFd fd(::memfd_create("tessora-screen", MFD_CLOEXEC));
    if (fd.get() < 0 || ::ftruncate(fd.get(), off_t(bytes)) != 0)
        return nullptr;
    Mapping mapping = MapShared(fd.get(), bytes);
    if (!mapping)
        return nullptr;
    xcb_connection_t *c = connection->get();
    const xcb_shm_seg_t id = xcb_generate_id(c);
    if (id == xcb_shm_seg_t(-1))
        return nullptr;
    // xcb closes the descriptor once it has been sent, also when sending fails.
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_shm_attach_fd_checked(c, id, fd.release(), 0)));
    if (error)
        return nullptr;
    return std::make_unique<ShmSegment>(connection, std::move(mapping), id);
}

ShmSegment::ShmSegment(std::weak_ptr<XcbConnection> connection, Mapping mapping, xcb_shm_seg_t id)
    : connection_(std::move(connection)), mapping_(std::move(mapping)), id_(id) {}

ShmSegment::~ShmSegment() {
    // A closed connection has taken the server's side of the segment with it.
    if (auto connection = connection_.lock(); connection && !connection->IsBroken()) {
        xcb_shm_detach(connection->get(), id_);
        xcb_flush(connection->get());
    }
}
