#include "control/ControlServer.h"
#include "control/plain/CommandLineTexts.h"
#include "control/plain/ControlProtocol.h"
#include "control/plain/ControlSocketPlace.h"
#include "core/PlatformError.h"
#include "core/UniqueFd.h"
#include "core/UserTexts.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <list>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Clients that have connected but not yet sent their line. Beyond this many the rest wait in the
// listening socket's queue until a place is free.
constexpr std::size_t kMaxWaitingClients = 64;
// A client of the user's own sends its line right after connecting; one that has said nothing
// for this long gives its place to a newer one when all places are taken.
constexpr std::chrono::milliseconds kSilentTooLong{1000};

// Writes the whole reply, waiting at most a second for a client that does not read.
void SendReply(int fd, const CommandReply &reply) {
    std::string bytes = ControlProtocol::EncodeReply(reply.ok, reply.text.toStdString());
    bytes.resize(std::min(bytes.size(), ControlProtocol::kMaxReplyBytes));
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const timeval second{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &second, sizeof second);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += std::size_t(n);
    }
}

CommandReply Run(const ControlServer::Handler &handler, Command command) {
    try {
        return handler(command);
    } catch (const EPlatformError &error) {
        return CommandReply::Failed(error.Message());
    } catch (const std::exception &error) {
        return CommandReply::Failed(QString::fromLocal8Bit(error.what()));
    }
}

// One connected client until its request line is complete.
struct Client {
    // Callbacks find the client by this number: one that fires after the client is gone finds
    // nothing, where a pointer would reach freed memory.
    std::uint64_t id = 0;
    UniqueFd fd;
    QByteArray line;
    std::chrono::steady_clock::time_point since;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> deadline;
};

class PosixControlServer final : public ControlServer {
public:
    PosixControlServer(UniqueFd lock, UniqueFd listener, std::string socketPath, Handler handler)
        : lock_(std::move(lock)), listener_(std::move(listener)),
          socketPath_(std::move(socketPath)), handler_(std::move(handler)),
          accepting_(listener_.get(), QSocketNotifier::Read) {
        QObject::connect(&accepting_, &QSocketNotifier::activated, [this] { AcceptAll(); });
        roomLater_.setSingleShot(true);
        QObject::connect(&roomLater_, &QTimer::timeout, [this] { AcceptAll(); });
    }

    ~PosixControlServer() override {
        // The program has ended: the callers of --quit learn it now, settings written.
        for (const UniqueFd &fd : waitingForEnd_)
            SendReply(fd.get(), CommandReply::Done());
        // The lock says the socket is this program's: no other copy has made one there since.
        unlink(socketPath_.c_str());
    }

private:
    void AcceptAll() {
        for (;;) {
            if (clients_.size() >= kMaxWaitingClients) {
                if (!SomeoneQueues())
                    return;
                if (!MakeRoom()) {
                    // The rest wait in the listening queue (their connect has succeeded);
                    // accepting goes on when a client leaves or the oldest has been silent too
                    // long.
                    accepting_.setEnabled(false);
                    return;
                }
            }
            UniqueFd fd(accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!fd)
                return;
            ucred peer{};
            socklen_t size = sizeof peer;
            // Another user's process never gets a word, whatever reached the socket.
            if (getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
                peer.uid != getuid())
                continue;
            auto client = std::make_unique<Client>();
            const std::uint64_t id = ++lastId_;
            client->id = id;
            client->fd = std::move(fd);
            client->since = std::chrono::steady_clock::now();
            client->notifier =
                std::make_unique<QSocketNotifier>(client->fd.get(), QSocketNotifier::Read);
            QObject::connect(client->notifier.get(), &QSocketNotifier::activated,
                             [this, id] { ReadFrom(id); });
            client->deadline = std::make_unique<QTimer>();
            client->deadline->setSingleShot(true);
            QObject::connect(client->deadline.get(), &QTimer::timeout, [this, id] { Drop(id); });
            client->deadline->start(ControlProtocol::kRequestTimeout);
            clients_.push_back(std::move(client));
        }
    }

    bool SomeoneQueues() const {
        pollfd listening{listener_.get(), POLLIN, 0};
        return poll(&listening, 1, 0) > 0;
    }

    // Frees the place of the client waiting longest when it has been silent too long; else
    // comes back when it will have been.
    bool MakeRoom() {
        const Client &oldest = *clients_.front();
        const auto silent = std::chrono::steady_clock::now() - oldest.since;
        if (silent < kSilentTooLong) {
            roomLater_.start(std::chrono::ceil<std::chrono::milliseconds>(kSilentTooLong - silent));
            return false;
        }
        // Its line may have come while the program was busy: it is served, not dropped.
        const std::uint64_t id = oldest.id;
        ReadFrom(id);
        Drop(id);
        return true;
    }

    auto Where(std::uint64_t id) {
        return std::find_if(clients_.begin(), clients_.end(),
                            [id](const auto &client) { return client->id == id; });
    }

    Client *Find(std::uint64_t id) {
        const auto it = Where(id);
        return it == clients_.end() ? nullptr : it->get();
    }

    void ReadFrom(std::uint64_t id) {
        Client *client = Find(id);
        if (!client)
            return;
        char buffer[ControlProtocol::kMaxRequestBytes];
        const ssize_t got = read(client->fd.get(), buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got <= 0) {
            Drop(id);
            return;
        }
        client->line.append(buffer, got);
        const qsizetype end = client->line.indexOf('\n');
        if (end < 0) {
            if (std::size_t(client->line.size()) >= ControlProtocol::kMaxRequestBytes)
                Answer(Take(id), CommandReply::Failed(UserTexts::UnknownRequest()));
            return;
        }
        const std::optional<Command> command =
            CommandFromRequestLine(std::string_view(client->line.constData(), std::size_t(end)));
        UniqueFd fd = Take(id);
        if (!command) {
            Answer(std::move(fd), CommandReply::Failed(UserTexts::UnknownRequest()));
            return;
        }
        queue_.push_back({std::move(fd), *command});
        RunQueue();
    }

    // Commands run one at a time, in the order they came; one that came while another ran (a
    // capture waits for the strip to leave the screen) runs after it.
    void RunQueue() {
        if (running_)
            return;
        running_ = true;
        while (!queue_.empty()) {
            Pending next = std::move(queue_.front());
            queue_.pop_front();
            CommandReply reply = Run(handler_, next.command);
            if (reply.answerLater) {
                AnswerLater(std::move(next.fd), std::move(reply.answerLater));
                continue;
            }
            std::function<void()> afterwards = std::move(reply.afterReply);
            if (reply.replyWhenEnded)
                waitingForEnd_.push_back(std::move(next.fd));
            else
                Answer(std::move(next.fd), reply);
            if (afterwards) {
                // A box opened now runs its own event loop; commands that come meanwhile are
                // answered by the handler (which knows a box is open), not held back.
                running_ = false;
                afterwards();
                running_ = true;
            }
        }
        running_ = false;
    }

    // The answer goes out when it comes, if the server is still there; what should run after
    // it runs then.
    void AnswerLater(UniqueFd fd,
                     const std::function<void(std::function<void(CommandReply)>)> &answerLater) {
        auto waiting = std::make_shared<UniqueFd>(std::move(fd));
        answerLater([this, alive = std::weak_ptr<bool>(alive_), waiting](CommandReply reply) {
            if (alive.expired() || !*waiting)
                return;
            Answer(std::move(*waiting), reply);
            if (!reply.afterReply)
                return;
            // As after any reply: commands that come while its box is open are answered.
            const bool wasRunning = running_;
            running_ = false;
            reply.afterReply();
            if (!alive.expired())
                running_ = wasRunning;
        });
    }

    static void Answer(UniqueFd fd, const CommandReply &reply) {
        SendReply(fd.get(), reply);
        // What the client sent beyond its line is read and dropped: closing with it unread would
        // reset the connection, and the client could lose the reply.
        char rest[4096];
        for (std::size_t dropped = 0; dropped < ControlProtocol::kMaxReplyBytes;) {
            const ssize_t n = recv(fd.get(), rest, sizeof rest, MSG_DONTWAIT);
            if (n <= 0)
                break;
            dropped += std::size_t(n);
        }
    }

    // Ends watching a client and hands over its connection (none when it is gone already).
    UniqueFd Take(std::uint64_t id) {
        const auto it = Where(id);
        if (it == clients_.end())
            return {};
        Client &client = **it;
        UniqueFd fd = std::move(client.fd);
        // Both are silenced now, before the descriptor is closed and its number given to another
        // file, and deleted later: this may run inside the notifier's or the timer's own signal.
        // A stopped timer still waiting for its deletion fires no more.
        client.notifier->setEnabled(false);
        client.notifier->disconnect();
        client.notifier.release()->deleteLater();
        client.deadline->stop();
        client.deadline->disconnect();
        client.deadline.release()->deleteLater();
        clients_.erase(it);
        // A place is free for a connection waiting in the queue.
        accepting_.setEnabled(true);
        return fd;
    }

    void Drop(std::uint64_t id) { Take(id); }

    struct Pending {
        UniqueFd fd;
        Command command;
    };

    UniqueFd lock_;
    UniqueFd listener_;
    std::string socketPath_;
    Handler handler_;
    QSocketNotifier accepting_;
    std::list<std::unique_ptr<Client>> clients_;
    std::deque<Pending> queue_;
    std::list<UniqueFd> waitingForEnd_;
    QTimer roomLater_;
    std::uint64_t lastId_ = 0;
    bool running_ = false;
    // Expires with the server: an answer that comes later finds it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace

ControlServer::Started ControlServer::Start(const QByteArray &display, Handler handler) {
    Started started;
    const ControlSocketPlace place = FindControlSocketPlace(display.toStdString(), true);
    if (!place.problem.empty()) {
        started.problem = place.problem;
        return started;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (place.socketPath.size() >= sizeof address.sun_path) {
        started.problem = CommandLineTexts::ControlPathTooLong(place.socketPath);
        return started;
    }
    std::memcpy(address.sun_path, place.socketPath.data(), place.socketPath.size());

    // Whoever holds the lock owns the socket: a second copy started on the same display runs as
    // it always did and leaves the socket to the first.
    UniqueFd lock(open(place.lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) {
        started.problem =
            CommandLineTexts::ControlFolderUnusable(place.lockPath, std::strerror(errno));
        return started;
    }
    if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        started.heldByAnotherCopy = true;
        return started;
    }
    // What lies at the socket's name now was left by a copy that ended without removing it.
    unlink(place.socketPath.c_str());
    UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // Callers beyond the clients being read wait in the listening queue, not turned away.
    if (!listener ||
        bind(listener.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        chmod(place.socketPath.c_str(), 0600) != 0 || listen(listener.get(), SOMAXCONN) != 0) {
        started.problem =
            CommandLineTexts::ControlFolderUnusable(place.socketPath, std::strerror(errno));
        return started;
    }
    started.server = std::make_unique<PosixControlServer>(std::move(lock), std::move(listener),
                                                          place.socketPath, std::move(handler));
    return started;
}
