#pragma once

#include "control/Command.h"

#include <QByteArray>
#include <chrono>
#include <cstddef>
#include <optional>

// The conversation on the control socket: the client sends one request line (RequestLine, then
// "\n"); the program answers "OK\n" or "ERR\n" followed by the reply's text in UTF-8 and closes
// the connection. Both sides bound what they read.
namespace ControlProtocol {
// A request line with its line end; anything longer is refused unread.
constexpr std::size_t kMaxRequestBytes = 64;
constexpr std::size_t kMaxReplyBytes = 64 * 1024;
// How long the program waits for a connected client's request line.
constexpr std::chrono::milliseconds kRequestTimeout{5000};
// How long a client waits for the reply: a capture waits up to 2 s for the strip to leave the
// screen, and ending the program writes the settings first.
constexpr std::chrono::milliseconds kReplyTimeout{30000};

QByteArray EncodeReply(const CommandReply &reply);
// The reply in bytes as received whole; none when it is not a reply at all.
std::optional<CommandReply> DecodeReply(const QByteArray &bytes);
} // namespace ControlProtocol
