/*
 * Carries one command to the running program over its Unix socket and turns the outcome into an
 * exit status. SendCommand finds the socket, connects, checks the owner of the other end, and only
 * then sends the request line and reads until the program closes the connection. Failures leave
 * through Fail, which keeps messages on the error output.
 */
#include "control/ControlClient.h"

#include "control/ControlProtocol.h"
#include "control/ExitCodes.h"
#include "control/posix/ControlSocketPlace.h"
#include "control/posix/UniqueFd.h"
#include "core/UserTexts.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int Fail(int status, const QString &message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return status;
}

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Everything the program sends until it closes the connection, or none when it takes too long
// or sends more than a reply can hold.
std::optional<QByteArray> ReadWholeReply(int fd) {
    using Clock = std::chrono::steady_clock;
    // Fixed once for the whole reply, so a program that sends a byte now and then cannot extend
    // the wait.
    const auto deadline = Clock::now() + ControlProtocol::kReplyTimeout;
    QByteArray reply;
    char buffer[4096];
    for (;;) {
        // The cast rounds down, so less than a millisecond counts as expired. The check also keeps
        // a negative timeout from poll, which would wait without end.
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
        // End of stream is the only mark of a complete reply; the protocol sends no length.
        if (got == 0)
            return reply;
        reply.append(buffer, got);
        // Checked after appending, so the reply exceeds the limit by at most one buffer before it
        // is given up.
        if (std::size_t(reply.size()) > ControlProtocol::kMaxReplyBytes)
            return std::nullopt;
    }
}

} // namespace

int SendCommand(Command command, const QByteArray &display) {
    // A client passes false and so creates no folder; a missing one shows up as a failed connect.
    const ControlSocketPlace place = FindControlSocketPlace(display, false);
    if (!place.problem.isEmpty())
        return Fail(ExitCode::NoConversation, place.problem);
    // Only for messages; it follows the same rule, display first and then $DISPLAY, as the search
    // for the socket.
    const QString shownDisplay =
        QString::fromLocal8Bit(display.isEmpty() ? qgetenv("DISPLAY") : display);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that just fills sun_path is refused as well, because the zeroed address must keep a
    // final null byte after the copy.
    if (std::size_t(place.socketPath.size()) >= sizeof address.sun_path)
        return Fail(ExitCode::NoConversation,
                    UserTexts::ControlPathTooLong(QFile::decodeName(place.socketPath)));
    std::memcpy(address.sun_path, place.socketPath.constData(), place.socketPath.size());

    const UniqueFd connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!connection)
        return Fail(ExitCode::NoConversation, UserTexts::ControlUnreachable(SystemReason(errno)));
    if (connect(connection.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) !=
        0) {
        // Saved at once, since later calls may change errno.
        const int error = errno;
        // These mean that nobody listens: no such path, a socket file left without a listener, or
        // a path part that is no folder. Other errors say nothing about whether the program runs.
        if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR)
            return Fail(ExitCode::NotRunning, UserTexts::ProgramNotRunning(shownDisplay));
        return Fail(ExitCode::NoConversation, UserTexts::ControlUnreachable(SystemReason(error)));
    }
    // The folder is the user's own, so only the user's processes can listen there; asking the
    // other end who it is costs nothing and holds even if that folder was set up wrongly.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 ||
        peer.uid != getuid())
        return Fail(ExitCode::NoConversation, UserTexts::ControlPeerNotOwnUser());

    const QByteArray request = RequestLine(command) + '\n';
    // MSG_NOSIGNAL turns a connection closed by the program into an error here instead of a
    // SIGPIPE that would end the client. A partial send counts as failure too.
    if (send(connection.get(), request.constData(), request.size(), MSG_NOSIGNAL) != request.size())
        return Fail(ExitCode::NoConversation, UserTexts::ControlNoReply());
    const std::optional<QByteArray> bytes = ReadWholeReply(connection.get());
    const std::optional<CommandReply> reply =
        bytes ? ControlProtocol::DecodeReply(*bytes) : std::nullopt;
    // Covers a timeout, a read error, an oversized reply and bytes that do not decode.
    if (!reply)
        return Fail(ExitCode::NoConversation, UserTexts::ControlNoReply());
    if (!reply->ok)
        return Fail(ExitCode::CommandFailed, UserTexts::CommandFailed(reply->text));
    // A success without text prints nothing, so a script reading the output gets no empty line.
    if (!reply->text.isEmpty())
        std::printf("%s\n", reply->text.toLocal8Bit().constData());
    return ExitCode::Success;
}
