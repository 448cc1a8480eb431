/*
 * Asks the owner of the CLIPBOARD selection for one target and collects the answer, whole or in
 * increments. Convert makes a window for the transfer, sends the request and lets Wait run through
 * the connection's events until the owner's answer and, for increments, each new piece arrives.
 * All waits of one Convert share its deadline, while Atom, AtomName and the property reads block
 * for a reply outside it. Wait throws away events that do not match, so nothing else may depend on
 * events from this connection during a transfer.
 */
#include "platform/x11/XcbSelectionTransfer.h"

#include "platform/x11/XcbReply.h"

#include <algorithm>
#include <poll.h>

namespace {

// The longest a wait blocks before it looks at cancellation again.
constexpr int kWaitSliceMs = 50;
// Property values are read in 4-byte units; this asks for all there is.
constexpr uint32_t kWholeProperty = 0x3fffffff;

// A window of our own to receive one transfer. Each transfer gets a new one, so an owner that
// answers a request after it was given up cannot write into the next one.
class RequestorWindow {
public:
    // The id is generated from c_, which must therefore stay declared before id_.
    explicit RequestorWindow(XcbConnection &connection)
        : c_(connection.get()), id_(xcb_generate_id(c_)) {
        // Increments are announced by property changes, so these events must be selected before
        // the request is sent.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // An input-only window must have depth 0 and is enough here: it is never mapped and only
        // carries properties.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, id_, connection.screen().root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
    }
    ~RequestorWindow() {
        // Without the flush the request would sit in the output buffer, and the window would live
        // on until something else is sent.
        xcb_destroy_window(c_, id_);
        xcb_flush(c_);
    }
    // A copy would destroy the same window a second time.
    RequestorWindow(const RequestorWindow &) = delete;
    RequestorWindow &operator=(const RequestorWindow &) = delete;
    xcb_window_t id() const { return id_; }

private:
    xcb_connection_t *c_;
    xcb_window_t id_;
};

} // namespace

// Waits for the next event that matches, until the deadline or cancellation.
struct XcbSelectionTransfer::Wait {
    XcbConnection &connection;
    XcbSelectionTransfer::Clock::time_point deadline;
    // Only a reference: the caller's function must outlive this object.
    const std::function<bool()> &cancelled;
    // Tells why For returned null; it means nothing after a successful wait.
    XcbSelectionTransfer::Outcome failure = XcbSelectionTransfer::Outcome::TimedOut;

    template <class Matches> XcbReply<xcb_generic_event_t> For(Matches &&matches) {
        xcb_connection_t *c = connection.get();
        // Polling for events does not send buffered requests, so without this the owner might
        // never hear of ours.
        xcb_flush(c);
        for (;;) {
            // The queue is emptied before anything else is checked, so an answer that has already
            // arrived wins over a passed deadline. It also matters for poll below: events read in
            // while waiting for a reply no longer make the descriptor readable.
            while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
                if (matches(*event))
                    return event;
            }
            // A null event means either an empty queue or a lost connection; this tells them
            // apart.
            if (connection.IsBroken()) {
                failure = Outcome::Broken;
                return nullptr;
            }
            if (cancelled()) {
                failure = Outcome::Cancelled;
                return nullptr;
            }
            // Rounded down to whole milliseconds, so less than one millisecond left counts as
            // timed out.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - XcbSelectionTransfer::Clock::now());
            if (left.count() <= 0) {
                failure = Outcome::TimedOut;
                return nullptr;
            }
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            // With 5000 ms left this blocks for 50 at most, with 20 left for 20. The result is not
            // needed, as the loop looks at everything again.
            poll(&fd, 1, int(std::min<long long>(left.count(), kWaitSliceMs)));
        }
    }
};

XcbSelectionTransfer::XcbSelectionTransfer(std::shared_ptr<XcbConnection> connection)
    : connection_(std::move(connection)) {}

// Creates the atom if the server does not have it yet. A failed request gives XCB_ATOM_NONE and is
// not cached, so the next call asks again.
xcb_atom_t XcbSelectionTransfer::Atom(const QByteArray &name) {
    if (const auto known = atoms_.constFind(name); known != atoms_.cend())
        return *known;
    xcb_connection_t *c = connection_->get();
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    if (!reply)
        return XCB_ATOM_NONE;
    atoms_.insert(name, reply->atom);
    return reply->atom;
}

// An atom that cannot be resolved gives an empty name, which is not cached either.
QString XcbSelectionTransfer::AtomName(xcb_atom_t atom) {
    if (const auto known = names_.constFind(atom); known != names_.cend())
        return *known;
    xcb_connection_t *c = connection_->get();
    XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply)
        return {};
    const QString name = QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                             xcb_get_atom_name_name_length(reply.get()));
    names_.insert(atom, name);
    return name;
}

XcbSelectionTransfer::Result XcbSelectionTransfer::Convert(xcb_atom_t target,
                                                           Clock::time_point deadline,
                                                           qsizetype maxBytes,
                                                           const std::function<bool()> &cancelled) {
    xcb_connection_t *c = connection_->get();
    const xcb_atom_t clipboard = Atom("CLIPBOARD");
    const xcb_atom_t property = Atom("TESSORA_SELECTION");
    const xcb_atom_t incremental = Atom("INCR");
    // Checked after the atoms are fetched, because on a lost connection they come back as
    // XCB_ATOM_NONE.
    if (connection_->IsBroken())
        return {Outcome::Broken, {}};
    const RequestorWindow window(*connection_);
    xcb_convert_selection(c, window.id(), clipboard, target, property, XCB_CURRENT_TIME);
    Wait wait{*connection_, deadline, cancelled};
    XcbReply<xcb_generic_event_t> answer = wait.For([&](const xcb_generic_event_t &event) {
        // The top bit marks events sent by another client, as an owner's answer is: 159 & 0x7f
        // gives 31, XCB_SELECTION_NOTIFY.
        if ((event.response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            return false;
        const auto &notify = reinterpret_cast<const xcb_selection_notify_event_t &>(event);
        return notify.requestor == window.id() && notify.selection == clipboard;
    });
    if (!answer)
        return {wait.failure, {}};
    // No property means that the owner refused the target, or that the selection has no owner and
    // the server answered itself.
    if (reinterpret_cast<const xcb_selection_notify_event_t &>(*answer).property == XCB_ATOM_NONE)
        return {Outcome::NotOffered, {}};

    const auto readProperty = [&](bool remove) {
        return XcbReply<xcb_get_property_reply_t>(
            xcb_get_property_reply(c,
                                   xcb_get_property(c, remove, window.id(), property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, kWholeProperty),
                                   nullptr));
    };
    const auto valueOf = [](const xcb_get_property_reply_t &reply) {
        return QByteArray(static_cast<const char *>(xcb_get_property_value(&reply)),
                          xcb_get_property_value_length(&reply));
    };
    // Read without deleting, since the type decides what follows; both branches delete the
    // property themselves.
    XcbReply<xcb_get_property_reply_t> first = readProperty(false);
    if (!first)
        return {Outcome::Broken, {}};
    if (first->type != incremental) {
        xcb_delete_property(c, window.id(), property);
        QByteArray bytes = valueOf(*first);
        // A value of exactly maxBytes is still accepted.
        if (bytes.size() > maxBytes)
            return {Outcome::TooLarge, {}};
        return {Outcome::Received, std::move(bytes)};
    }
    // In increments: deleting the property asks for the next piece; a piece of length zero ends.
    xcb_delete_property(c, window.id(), property);
    QByteArray bytes;
    for (;;) {
        // The change that announced the INCR property itself came before the owner's answer and
        // was dropped by the first wait, so it is not taken for a piece. The deadline is not
        // extended from piece to piece.
        XcbReply<xcb_generic_event_t> piece = wait.For([&](const xcb_generic_event_t &event) {
            if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto &change = reinterpret_cast<const xcb_property_notify_event_t &>(event);
            // Our own deletions raise this event too; only a new value is a piece.
            return change.window == window.id() && change.atom == property &&
                   change.state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!piece)
            return {wait.failure, {}};
        // Reading and deleting in one request also tells the owner to send the next piece.
        XcbReply<xcb_get_property_reply_t> reply = readProperty(true);
        if (!reply)
            return {Outcome::Broken, {}};
        const int length = xcb_get_property_value_length(reply.get());
        if (length == 0)
            return {Outcome::Received, std::move(bytes)};
        // Checked before appending, so the buffer never outgrows the limit: with a limit of
        // 1048576, 1048000 bytes held and 1000 more end the transfer. The window goes with it, and
        // the pieces so far are dropped.
        if (bytes.size() + length > maxBytes)
            return {Outcome::TooLarge, {}};
        bytes.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
    }
}
