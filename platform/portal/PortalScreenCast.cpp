#include "platform/portal/PortalScreenCast.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/portal/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <fcntl.h>
#include <optional>

namespace {

const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");

// The interface's bit masks and modes.
constexpr uint kMonitorSource = 1;
constexpr uint kHiddenCursor = 1;
constexpr uint kPersistUntilRevoked = 2;
// Restore tokens and persist_mode came with version 4.
constexpr uint kPersistingVersion = 4;

std::optional<QPoint> IntegerPair(const QVariant &value) {
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    int first = 0, second = 0;
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
    return QPoint(first, second);
}

// Start's streams, a(ua{sv}): each PipeWire node with its monitor's position and size.
QList<PortalScreenCast::Stream> ParseStreams(const QVariant &value) {
    QList<PortalScreenCast::Stream> streams;
    if (!value.canConvert<QDBusArgument>())
        return streams;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        PortalScreenCast::Stream stream;
        QVariantMap properties;
        argument.beginStructure();
        argument >> stream.node >> properties;
        argument.endStructure();
        const auto position = IntegerPair(properties.value(QStringLiteral("position")));
        const auto size = IntegerPair(properties.value(QStringLiteral("size")));
        if (size && size->x() > 0 && size->y() > 0)
            stream.place = QRect(position.value_or(QPoint()), QSize(size->x(), size->y()));
        streams.append(stream);
    }
    argument.endArray();
    return streams;
}

// Each step's answer, or the error the session cannot be opened for (naming the step).
void Require(const PortalAnswer &answer, const QString &step) {
    switch (answer.kind) {
    case PortalAnswer::NoPortal:
        throw EPlatformError(UserTexts::ScreenCastFailed(UserTexts::ScreenCastNotOffered()));
    case PortalAnswer::NoAnswer:
        throw EPlatformError(UserTexts::ScreenCastFailed(UserTexts::ScreenCastNoAnswer()));
    case PortalAnswer::Failed:
        throw EPlatformError(
            UserTexts::ScreenCastFailed(step + QStringLiteral(": ") + answer.detail));
    case PortalAnswer::Answered:
        break;
    }
    if (answer.Cancelled())
        throw EScreenCastRefused();
    if (!answer.Succeeded())
        throw EPlatformError(UserTexts::ScreenCastFailed(step));
}

struct Opened {
    QString session;
    QList<PortalScreenCast::Stream> streams;
    QString restoreToken;
};

// The whole exchange; exceptions are carried back to the caller's thread.
Opened Open(QDBusConnection &bus, const QString &restoreToken, QString &session,
            std::chrono::milliseconds deadline) {
    const uint version = PortalInterfaceVersion(bus, kScreenCast, QDeadlineTimer(deadline));
    if (version == 0)
        throw EPlatformError(UserTexts::ScreenCastFailed(UserTexts::ScreenCastNotOffered()));
    const uint cursorModes =
        PortalProperty(bus, kScreenCast, QStringLiteral("AvailableCursorModes"),
                       QDeadlineTimer(deadline))
            .toUInt();

    PortalAnswer created = AskPortal(bus, kScreenCast, QStringLiteral("CreateSession"), {},
                                     {{QStringLiteral("session_handle_token"), NewPortalToken()}},
                                     QDeadlineTimer(deadline));
    Require(created, QStringLiteral("CreateSession"));
    // A string in the answer, though it names an object.
    session = created.results.value(QStringLiteral("session_handle")).toString();
    if (session.isEmpty())
        session =
            created.results.value(QStringLiteral("session_handle")).value<QDBusObjectPath>().path();
    const QVariant handle = QVariant::fromValue(QDBusObjectPath(session));

    QVariantMap sources{{QStringLiteral("types"), kMonitorSource},
                        {QStringLiteral("multiple"), true}};
    if (cursorModes & kHiddenCursor)
        sources.insert(QStringLiteral("cursor_mode"), kHiddenCursor);
    if (version >= kPersistingVersion) {
        sources.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        if (!restoreToken.isEmpty())
            sources.insert(QStringLiteral("restore_token"), restoreToken);
    }
    const PortalAnswer selected = AskPortal(bus, kScreenCast, QStringLiteral("SelectSources"),
                                            {handle}, sources, QDeadlineTimer(deadline));
    // A token the portal cannot use (edited by hand, damaged, from another portal) fails the
    // choice outright; the user is only asked again once it is gone.
    const bool failed = selected.kind == PortalAnswer::Failed ||
                        (selected.kind == PortalAnswer::Answered && selected.response == 2);
    if (failed && sources.contains(QStringLiteral("restore_token")))
        throw ERestoreTokenRejected(UserTexts::ScreenCastFailed(
            QStringLiteral("SelectSources: ") +
            (selected.detail.isEmpty() ? restoreToken : selected.detail)));
    Require(selected, QStringLiteral("SelectSources"));

    const PortalAnswer started = AskPortal(bus, kScreenCast, QStringLiteral("Start"),
                                           {handle, QString()}, {}, QDeadlineTimer(deadline));
    Require(started, QStringLiteral("Start"));
    Opened opened{session, ParseStreams(started.results.value(QStringLiteral("streams"))),
                  started.results.value(QStringLiteral("restore_token")).toString()};
    if (opened.streams.isEmpty())
        throw EPlatformError(UserTexts::ScreenCastFailed(UserTexts::ScreenCastNoMonitor()));
    return opened;
}

void CloseSession(QDBusConnection &bus, const QString &session) {
    if (session.isEmpty())
        return;
    // The portal also closes it when our connection ends; closing it first is what the
    // interface asks for, and does not depend on when the bus notices.
    bus.call(QDBusMessage::createMethodCall(kPortalService, session,
                                            QStringLiteral("org.freedesktop.portal.Session"),
                                            QStringLiteral("Close")),
             QDBus::Block, 5000);
}

} // namespace

PortalScreenCast::PortalScreenCast(const QString &restoreToken, std::chrono::milliseconds deadline)
    : connection_(std::make_unique<OwnBusConnection>()), deadline_(deadline) {
    // The exchange runs on a thread of its own (signals reach its event loop only), and whatever
    // it raised is raised here; a session made before a failure is still closed.
    std::exception_ptr failure;
    const Opened opened = OnOwnThread([&] {
        try {
            return Open(connection_->bus(), restoreToken, session_, deadline);
        } catch (...) {
            failure = std::current_exception();
            return Opened{};
        }
    });
    if (failure) {
        CloseSession(connection_->bus(), session_);
        std::rethrow_exception(failure);
    }
    streams_ = opened.streams;
    restoreToken_ = opened.restoreToken;
}

PortalScreenCast::~PortalScreenCast() {
    CloseSession(connection_->bus(), session_);
}

int PortalScreenCast::OpenPipeWireRemote() {
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap();
    const QDBusMessage reply = connection_->bus().call(call, QDBus::Block, int(deadline_.count()));
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw EPlatformError(UserTexts::ScreenCastFailed(reply.errorMessage()));
    const auto remote = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
    // The message's descriptor closes with the message: ours is a copy.
    const int fd = remote.isValid() ? fcntl(remote.fileDescriptor(), F_DUPFD_CLOEXEC, 3) : -1;
    if (fd < 0)
        throw EPlatformError(UserTexts::ScreenCastFailed(QStringLiteral("PipeWire")));
    return fd;
}
