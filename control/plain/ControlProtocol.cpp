/*
 * Frames a reply as a status line followed by free text, and takes it apart again.
 */
#include "control/plain/ControlProtocol.h"

namespace ControlProtocol {

namespace {
// The line end belongs to the prefix, so "OKAY" is no reply, while "OK\n" alone is a success with
// empty text.
constexpr std::string_view kOk = "OK\n";
constexpr std::string_view kFailed = "ERR\n";
} // namespace

std::string EncodeReply(bool ok, std::string_view text) {
    std::string bytes(ok ? kOk : kFailed);
    bytes += text;
    return bytes;
}

std::optional<Reply> DecodeReply(std::string_view bytes) {
    if (bytes.starts_with(kOk))
        return Reply{true, std::string(bytes.substr(kOk.size()))};
    if (bytes.starts_with(kFailed))
        return Reply{false, std::string(bytes.substr(kFailed.size()))};
    return std::nullopt;
}

} // namespace ControlProtocol
