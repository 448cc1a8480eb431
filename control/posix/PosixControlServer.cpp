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
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <list>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// More clients than this waiting at once are turned away at once.
constexpr std::size_t kMaxWaitingClients = 16;

void Warn(const std::string &text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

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
    UniqueFd fd;
    QByteArray line;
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
            UniqueFd fd(accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!fd)
                return;
            ucred peer{};
            socklen_t size = sizeof peer;
            // Another user's process never gets a word, whatever reached the socket.
            if (getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
                peer.uid != getuid() || clients_.size() >= kMaxWaitingClients)
                continue;
            auto client = std::make_unique<Client>();
            client->fd = std::move(fd);
            Client *raw = client.get();
            client->notifier =
                std::make_unique<QSocketNotifier>(raw->fd.get(), QSocketNotifier::Read);
            QObject::connect(raw->notifier.get(), &QSocketNotifier::activated,
                             [this, raw] { ReadFrom(raw); });
            client->deadline = std::make_unique<QTimer>();
            client->deadline->setSingleShot(true);
            QObject::connect(raw->deadline.get(), &QTimer::timeout, [this, raw] { Drop(raw); });
            client->deadline->start(ControlProtocol::kRequestTimeout);
            clients_.push_back(std::move(client));
        }
    }

    void ReadFrom(Client *client) {
        char buffer[ControlProtocol::kMaxRequestBytes];
        const ssize_t got = read(client->fd.get(), buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got <= 0) {
            Drop(client);
            return;
        }
        client->line.append(buffer, got);
        const qsizetype end = client->line.indexOf('\n');
        if (end < 0) {
            if (std::size_t(client->line.size()) >= ControlProtocol::kMaxRequestBytes)
                Answer(Take(client), CommandReply::Failed(UserTexts::UnknownRequest()));
            return;
        }
        const std::optional<Command> command =
            CommandFromRequestLine(std::string_view(client->line.constData(), std::size_t(end)));
        UniqueFd fd = Take(client);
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

    // Ends watching a client and hands over its connection.
    UniqueFd Take(Client *client) {
        UniqueFd fd = std::move(client->fd);
        for (auto it = clients_.begin(); it != clients_.end(); ++it) {
            if (it->get() == client) {
                // Deleted later: this may run inside the client's own notifier. Silenced now,
                // before its descriptor is closed and its number given to another file.
                it->get()->notifier->setEnabled(false);
                it->get()->notifier.release()->deleteLater();
                it->get()->deadline.release()->deleteLater();
                clients_.erase(it);
                break;
            }
        }
        return fd;
    }

    void Drop(Client *client) { Take(client); }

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
    bool running_ = false;
    // Expires with the server: an answer that comes later finds it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace

std::unique_ptr<ControlServer> ControlServer::Start(const QByteArray &display, Handler handler) {
    const ControlSocketPlace place = FindControlSocketPlace(display.toStdString(), true);
    if (!place.problem.empty()) {
        Warn(place.problem);
        return nullptr;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (place.socketPath.size() >= sizeof address.sun_path) {
        Warn(CommandLineTexts::ControlPathTooLong(place.socketPath));
        return nullptr;
    }
    std::memcpy(address.sun_path, place.socketPath.data(), place.socketPath.size());

    // Whoever holds the lock owns the socket: a second copy started on the same display runs as
    // it always did and leaves the socket to the first.
    UniqueFd lock(open(place.lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock || flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return nullptr;
    // What lies at the socket's name now was left by a copy that ended without removing it.
    unlink(place.socketPath.c_str());
    UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener ||
        bind(listener.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        chmod(place.socketPath.c_str(), 0600) != 0 || listen(listener.get(), 8) != 0) {
        Warn(CommandLineTexts::ControlFolderUnusable(place.socketPath, std::strerror(errno)));
        return nullptr;
    }
    return std::make_unique<PosixControlServer>(std::move(lock), std::move(listener),
                                                place.socketPath, std::move(handler));
}
