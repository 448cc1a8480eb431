#include "control/plain/CommandClient.h"

#include "control/plain/CommandLineTexts.h"
#include "control/plain/ControlProtocol.h"
#include "control/plain/ControlSocketPlace.h"
#include "control/plain/ExitCodes.h"
#include "core/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int Fail(int status, const std::string &message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return status;
}

// Everything the program sends until it closes the connection, or none when it takes too long
// or sends more than a reply can hold.
std::optional<std::string> ReadWholeReply(int fd) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + ControlProtocol::kReplyTimeout;
    std::string reply;
    char buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return reply;
        reply.append(buffer, std::size_t(got));
        if (reply.size() > ControlProtocol::kMaxReplyBytes)
            return std::nullopt;
    }
}

// The conversation with the program listening at place; none when no program listens there.
std::optional<int> SendCommandTo(const ControlSocketPlace &place, Command command) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (place.socketPath.size() >= sizeof address.sun_path)
        return Fail(ExitCode::NoConversation,
                    CommandLineTexts::ControlPathTooLong(place.socketPath));
    std::memcpy(address.sun_path, place.socketPath.data(), place.socketPath.size());
    // Only the user's own socket is spoken to, wherever it lies.
    if (!IsOwnSocket(place.socketPath, getuid()))
        return std::nullopt;

    const UniqueFd connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!connection)
        return Fail(ExitCode::NoConversation,
                    CommandLineTexts::ControlUnreachable(std::strerror(errno)));
    // A program busy with many callers leaves this one waiting in its queue, not forever.
    const auto wait =
        std::chrono::duration_cast<std::chrono::seconds>(ControlProtocol::kReplyTimeout);
    const timeval connectTimeout{time_t(wait.count()), 0};
    setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &connectTimeout, sizeof connectTimeout);
    if (connect(connection.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) !=
        0) {
        const int error = errno;
        if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR)
            return std::nullopt;
        return Fail(ExitCode::NoConversation,
                    CommandLineTexts::ControlUnreachable(std::strerror(error)));
    }
    // The folder is the user's own, so only the user's processes can listen there; asking the
    // other end who it is costs nothing and holds even if that folder was set up wrongly.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 ||
        peer.uid != getuid())
        return Fail(ExitCode::NoConversation,
                    std::string(CommandLineTexts::kControlPeerNotOwnUser));

    const std::string request = std::string(RequestLine(command)) + '\n';
    if (send(connection.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
        ssize_t(request.size()))
        return Fail(ExitCode::NoConversation, std::string(CommandLineTexts::kControlNoReply));
    const std::optional<std::string> bytes = ReadWholeReply(connection.get());
    const std::optional<ControlProtocol::Reply> reply =
        bytes ? ControlProtocol::DecodeReply(*bytes) : std::nullopt;
    if (!reply)
        return Fail(ExitCode::NoConversation, std::string(CommandLineTexts::kControlNoReply));
    if (!reply->ok)
        return Fail(ExitCode::CommandFailed, CommandLineTexts::CommandFailed(reply->text));
    if (!reply->text.empty())
        std::printf("%s\n", reply->text.c_str());
    return ExitCode::Success;
}

} // namespace

int SendCommand(Command command, std::string_view display) {
    for (const ControlSocketPlace &place : ControlSocketPlacesToTry(display)) {
        if (!place.problem.empty())
            return Fail(ExitCode::NoConversation, place.problem);
        if (const std::optional<int> status = SendCommandTo(place, command))
            return *status;
    }
    const std::string shown = DisplayOrDefault(display);
    return Fail(ExitCode::NotRunning,
                shown.empty() ? std::string(CommandLineTexts::kProgramNotRunningNoDisplay)
                              : CommandLineTexts::ProgramNotRunning(shown));
}
