/*
 * Opens a screen cast session with the desktop portal as a chain of asynchronous exchanges:
 * interface version, cursor modes, session, choice of sources, start and PipeWire descriptor. The
 * handler of each answer starts the next exchange, so the order is fixed by the calls themselves;
 * version and cursor modes travel as arguments, while the session path, restore token, streams and
 * descriptor are kept in the object. A step fails by throwing, which Step turns into the one
 * queued call of the opened handler; success reaches that handler by the same way with a null
 * exception. Destroying the object at any point closes what has been opened so far.
 */
#include "platform/portal/PortalScreenCast.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/portal/PortalRequest.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");

// The interface's bit masks and modes.
constexpr uint kMonitorSource = 1;
constexpr uint kHiddenCursor = 1;
constexpr uint kPersistUntilRevoked = 2;
// Restore tokens and persist_mode came with version 4.
constexpr uint kPersistingVersion = 4;

// Reads a D-Bus structure of two integers, with a QPoint as a plain pair: for a size, x is the
// width and y the height. A property missing from the map arrives as an invalid variant and gives
// nullopt.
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
    // Extraction moves through the argument, so the reads must follow the signature exactly:
    // array, structure, node, then properties.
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
        // A size of (1920, 1080) without a position gives a place at (0, 0) of 1920x1080. With a
        // missing or zero size the place stays empty, but the stream is still listed because its
        // node is usable.
        if (size && size->x() > 0 && size->y() > 0)
            stream.place = QRect(position.value_or(QPoint()), QSize(size->x(), size->y()));
        streams.append(stream);
    }
    argument.endArray();
    return streams;
}

// Each step's answer, or the error the session cannot be opened for (naming the step).
void Require(const PortalAnswer &answer, const QString &step) {
    // The kind is settled first, since response means something only for an Answered request; the
    // other three kinds throw here.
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
    // Response 1 gets a type of its own, so that callers can tell a refusal from a fault; response
    // 2 carries no detail, so its error names just the step.
    if (answer.Cancelled())
        throw EScreenCastRefused();
    if (!answer.Succeeded())
        throw EPlatformError(UserTexts::ScreenCastFailed(step));
}

QDBusMessage SessionCall(const QString &session, const QString &method) {
    return QDBusMessage::createMethodCall(kPortalService, session,
                                          QStringLiteral("org.freedesktop.portal.Session"), method);
}

} // namespace

// The first question goes out at once, but its answer comes from the event loop, so opened cannot
// run before the constructor has returned. The deadline counts for each of the six exchanges anew:
// with 30000 ms, opening may last up to three minutes.
PortalScreenCast::PortalScreenCast(const QString &restoreToken, std::chrono::milliseconds deadline,
                                   OpenedHandler opened)
    : restoreToken_(restoreToken), deadline_(deadline), opened_(std::move(opened)) {
    AskVersion();
}

PortalScreenCast::~PortalScreenCast() {
    // Done before the early return below, so that a descriptor nobody took is closed even when
    // there is no bus left to call.
    if (remote_ >= 0)
        close(remote_);
    // Without the application the bus is gone, and the portal closes the session with it.
    if (session_.isEmpty() || !QCoreApplication::instance())
        return;
    // The portal also closes it when our connection ends; closing it first is what the
    // interface asks for. A session still being made is closed by the same name once it is.
    QDBusConnection::sessionBus().send(SessionCall(session_, QStringLiteral("Close")));
}

void PortalScreenCast::AskVersion() {
    AskPortalProperty(
        this, kScreenCast, QStringLiteral("version"), deadline_, [this](const QVariant &value) {
            Step([&] {
                // An interface the portal lacks yields an invalid variant, which converts to 0.
                const uint version = value.toUInt();
                if (version == 0)
                    throw EPlatformError(
                        UserTexts::ScreenCastFailed(UserTexts::ScreenCastNotOffered()));
                AskCursorModes(version);
            });
        });
}

void PortalScreenCast::AskCursorModes(uint version) {
    AskPortalProperty(
        this, kScreenCast, QStringLiteral("AvailableCursorModes"), deadline_,
        [this, version](const QVariant &value) { CreateSession(version, value.toUInt()); });
}

void PortalScreenCast::CreateSession(uint version, uint cursorModes) {
    const QString token = NewPortalToken();
    // The path is worked out from the token before the call, so the destructor has a session to
    // close even while CreateSession is unanswered.
    session_ = PortalHandlePath(QStringLiteral("session"), token);
    auto *request = new PortalRequest(this);
    request->Ask(
        kScreenCast, QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), token}}, deadline_,
        [this, version, cursorModes](const PortalAnswer &created) {
            Step([&] {
                Require(created, QStringLiteral("CreateSession"));
                // A string in the answer, though it names an object.
                const QVariant handle = created.results.value(QStringLiteral("session_handle"));
                // A variant holding an object path gives an empty toString, so that form is read
                // as a path. If both are empty, the path worked out beforehand stays.
                const QString named = handle.toString().isEmpty()
                                          ? handle.value<QDBusObjectPath>().path()
                                          : handle.toString();
                if (!named.isEmpty())
                    session_ = named;
                SelectSources(version, cursorModes);
            });
        },
        nullptr);
}

void PortalScreenCast::SelectSources(uint version, uint cursorModes) {
    QVariantMap sources{{QStringLiteral("types"), kMonitorSource},
                        {QStringLiteral("multiple"), true}};
    // The modes are a bit mask: 3 & 1 is 1 and asks for the hidden cursor, 2 & 1 is 0 and leaves
    // the choice to the portal.
    if (cursorModes & kHiddenCursor)
        sources.insert(QStringLiteral("cursor_mode"), kHiddenCursor);
    // With version 3 a stored token is not sent, so a failure there must not be blamed on it.
    const bool restoring = version >= kPersistingVersion && !restoreToken_.isEmpty();
    if (version >= kPersistingVersion) {
        sources.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        if (restoring)
            sources.insert(QStringLiteral("restore_token"), restoreToken_);
    }
    auto *request = new PortalRequest(this);
    request->Ask(
        kScreenCast, QStringLiteral("SelectSources"),
        {QVariant::fromValue(QDBusObjectPath(session_))}, sources, deadline_,
        [this, restoring](const PortalAnswer &selected) {
            Step([&] {
                // A token the portal cannot use (edited by hand, damaged, from another portal)
                // fails the choice outright; the user is only asked again once it is gone.
                const bool failed =
                    selected.kind == PortalAnswer::Failed ||
                    (selected.kind == PortalAnswer::Answered && selected.response == 2);
                if (failed && restoring)
                    throw ERestoreTokenRejected(UserTexts::ScreenCastFailed(
                        QStringLiteral("SelectSources: ") +
                        (selected.detail.isEmpty() ? restoreToken_ : selected.detail)));
                Require(selected, QStringLiteral("SelectSources"));
                StartCast();
            });
        },
        nullptr);
}

void PortalScreenCast::StartCast() {
    auto *request = new PortalRequest(this);
    request->Ask(
        kScreenCast, QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(session_)), QString()}, {}, deadline_,
        [this](const PortalAnswer &started) {
            Step([&] {
                Require(started, QStringLiteral("Start"));
                streams_ = ParseStreams(started.results.value(QStringLiteral("streams")));
                // Replaces the token passed in, even with an empty one, so RestoreToken then
                // speaks for this session alone.
                restoreToken_ = started.results.value(QStringLiteral("restore_token")).toString();
                if (streams_.isEmpty())
                    throw EPlatformError(
                        UserTexts::ScreenCastFailed(UserTexts::ScreenCastNoMonitor()));
                OpenPipeWireRemote();
            });
        },
        nullptr);
}

void PortalScreenCast::OpenPipeWireRemote() {
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap();
    CallPortal(this, call, deadline_, [this](const QDBusMessage &reply) {
        Step([&] {
            if (reply.type() != QDBusMessage::ReplyMessage)
                throw EPlatformError(UserTexts::ScreenCastFailed(reply.errorMessage()));
            // A reply without arguments gives an invalid descriptor here, which ends in the same
            // -1 as a failed copy.
            const auto remote = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
            // The message's descriptor closes with the message: ours is a copy.
            remote_ = remote.isValid() ? fcntl(remote.fileDescriptor(), F_DUPFD_CLOEXEC, 3) : -1;
            if (remote_ < 0)
                throw EPlatformError(UserTexts::ScreenCastFailed(QStringLiteral("PipeWire")));
            Finish(nullptr);
        });
    });
}

// Exceptions must not pass through Qt's event loop, which calls these handlers. The step runs
// before this returns, so it may capture locals by reference.
void PortalScreenCast::Step(const std::function<void()> &step) {
    try {
        step();
    } catch (...) {
        Finish(std::current_exception());
    }
}

void PortalScreenCast::Finish(std::exception_ptr failure) {
    // Told from an event of this object's own, so that the handler may end it.
    QMetaObject::invokeMethod(
        this,
        [this, failure] {
            // Emptying the member first makes a second Finish do nothing, and the local copy keeps
            // the handler alive if it destroys this object.
            if (OpenedHandler opened = std::exchange(opened_, nullptr))
                opened(failure);
        },
        Qt::QueuedConnection);
}

int PortalScreenCast::TakePipeWireRemote() {
    // Leaving -1 behind keeps the destructor from closing a descriptor the caller now owns.
    return std::exchange(remote_, -1);
}
