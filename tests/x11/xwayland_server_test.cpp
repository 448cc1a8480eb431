#include "platform/x11/XWaylandServer.h"

#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

#include <gtest/gtest.h>
#include <string_view>

namespace {

xcb_atom_t Intern(xcb_connection_t *connection, std::string_view name) {
    XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, name.size(), name.data()), nullptr));
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

// An atom of XWayland's, which any client may intern on a plain X server, must not make a
// later client take that server for XWayland, which would refuse every capture there.
TEST(XWaylandServer, APlainServerIsNotTakenForXWaylandWhateverAtomsClientsMade) {
    const auto planter = XcbConnection::Open();
    ASSERT_TRUE(planter) << "no X server";
    ASSERT_FALSE(IsXWaylandServer(planter->get()));
    ASSERT_NE(Intern(planter->get(), "_XWAYLAND_ALLOW_COMMITS"), xcb_atom_t(XCB_ATOM_NONE));
    ASSERT_NE(Intern(planter->get(), "XWAYLAND"), xcb_atom_t(XCB_ATOM_NONE));

    const auto later = XcbConnection::Open();
    ASSERT_TRUE(later);
    EXPECT_FALSE(IsXWaylandServer(later->get()));
}
