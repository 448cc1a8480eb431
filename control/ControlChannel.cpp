#include "control/ControlChannel.h"

#include "core/Logging.h"
#include "core/UserTexts.h"

#include <chrono>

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
    QString reason = QString::fromStdString(started.problem);
    if (reason.startsWith(QLatin1String("tessora: ")))
        reason.remove(0, 9);
    const QString text = UserTexts::CommandLineUnavailable(reason);
    // Also for a terminal or the session's log; the box is for a program started from a menu or
    // at login, where that line goes unread.
    qCWarning(lcControl).noquote() << text;
    if (told_)
        return;
    told_ = true;
    QTimer::singleShot(0, this, [this, text] { tellUser_(text); });
}
