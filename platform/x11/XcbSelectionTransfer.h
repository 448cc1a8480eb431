#pragma once

#include "platform/x11/XcbConnection.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// Asks the owner of the CLIPBOARD selection for its content in one format, on a private
// connection, and collects what it sends (in one piece or in increments), waiting no longer
// than a deadline. It blocks: it is meant for a worker thread, so that an owner that is slow or
// never answers holds up no window.
class XcbSelectionTransfer {
public:
    using Clock = std::chrono::steady_clock;
    enum class Outcome {
        Received,   // bytes hold all the owner sent
        NotOffered, // no owner, or the owner refused the format
        TimedOut,   // the owner did not finish by the deadline
        TooLarge,   // the owner sent more than the limit
        Cancelled,
        Broken, // the connection to the X server failed
    };
    struct Result {
        Outcome outcome = Outcome::Broken;
        QByteArray bytes;
    };

    explicit XcbSelectionTransfer(std::shared_ptr<XcbConnection> connection);

    bool IsBroken() const { return connection_->IsBroken(); }
    xcb_atom_t Atom(const QByteArray &name);
    QString AtomName(xcb_atom_t atom);

    // cancelled is asked between waits (a few times a second).
    Result Convert(xcb_atom_t target, Clock::time_point deadline, qsizetype maxBytes,
                   const std::function<bool()> &cancelled);

private:
    struct Wait;
    std::shared_ptr<XcbConnection> connection_;
    QHash<QByteArray, xcb_atom_t> atoms_;
    QHash<xcb_atom_t, QString> names_;
};
