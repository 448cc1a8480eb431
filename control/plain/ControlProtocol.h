#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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
// screen, in a Wayland session up to 30 s for the desktop portal (whose failure the caller is
// to hear, not a silence), and ending the program writes the settings first.
constexpr std::chrono::milliseconds kReplyTimeout{60000};

struct Reply {
    bool ok = true;
    std::string text; // UTF-8
};

std::string EncodeReply(bool ok, std::string_view text);
// The reply in bytes as received whole; none when it is not a reply at all.
std::optional<Reply> DecodeReply(std::string_view bytes);
} // namespace ControlProtocol
