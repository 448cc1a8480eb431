/*
 * Turns a reply into bytes and back, using a status line followed by the text; afterReply and
 * replyWhenEnded do not travel.
 */
#include "control/ControlProtocol.h"

namespace ControlProtocol {

namespace {
const QByteArray kOk = "OK\n";
const QByteArray kFailed = "ERR\n";
} // namespace

QByteArray EncodeReply(const CommandReply &reply) {
    return (reply.ok ? kOk : kFailed) + reply.text.toUtf8();
}

std::optional<CommandReply> DecodeReply(const QByteArray &bytes) {
    // The prefix includes the line end, so "OK" alone is no reply, while "OK\n" is a success with
    // empty text.
    if (bytes.startsWith(kOk))
        return CommandReply::Done(QString::fromUtf8(bytes.mid(kOk.size())));
    if (bytes.startsWith(kFailed))
        return CommandReply::Failed(QString::fromUtf8(bytes.mid(kFailed.size())));
    return std::nullopt;
}

} // namespace ControlProtocol
