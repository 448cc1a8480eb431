#include "control/ControlChannel.h"

#include "core/UserTexts.h"

#include <chrono>
#include <cstdio>

namespace {
// How often a copy that is not listening looks whether the other copy has ended.
constexpr std::chrono::milliseconds kLookAgain{1000};
} // namespace

ControlChannel::ControlChannel(QByteArray display, ControlServer::Handler handler,
                               TellUser tellUser)
    : display_(std::move(display)), handler_(std::move(handler)), tellUser_(std::move(tellUser)) {
    waiting_.setInterval(kLookAgain);
    connect(&waiting_, &QTimer::timeout, this, &ControlChannel::TryStart);
    TryStart();
}

ControlChannel::~ControlChannel() = default;

void ControlChannel::TryStart() {
    const bool wasWaiting = waiting_.isActive();
    ControlServer::Started started = ControlServer::Start(display_, handler_);
    if (started.server) {
        server_ = std::move(started.server);
        waiting_.stop();
        if (wasWaiting)
            emit TookOver();
        return;
    }
    if (started.heldByAnotherCopy) {
        if (!wasWaiting)
            waiting_.start();
        return;
    }
    waiting_.stop();
    std::fprintf(stderr, "%s\n", started.problem.c_str());
    if (told_)
        return;
    told_ = true;
    // A terminal's line goes unread when the program was started from a menu or at login.
    QString reason = QString::fromStdString(started.problem);
    if (reason.startsWith(QLatin1String("tessora: ")))
        reason.remove(0, 9);
    QTimer::singleShot(0, this,
                       [this, reason] { tellUser_(UserTexts::CommandLineUnavailable(reason)); });
}
