/*
 * Talks to the desktop portal over D-Bus, either blocking on a connection the caller passes in or
 * through the event loop on the session bus. A portal request has two stages: the method call
 * returns only a handle, and the result follows as a Response signal on that handle's object. The
 * code therefore picks a token, works out the handle's path, listens there and only then makes the
 * call. An error reply, the signal or the deadline, whichever comes first, decides the answer.
 * Property reads are plain calls with a single reply.
 */
#include "platform/portal/PortalRequest.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <optional>

namespace {

const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Separates a missing portal or interface from one that is there but refused the call, which
// CallFailure reports as Failed with its message.
bool MeansNoPortal(const QDBusError &error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownProperty:
    case QDBusError::InvalidArgs: // Properties.Get of an interface the object lacks
        return true;
    default:
        return false;
    }
}

// Where the portal will answer: its objects are named after our connection and the token.
QString HandlePath(const QDBusConnection &bus, const QString &kind, const QString &token) {
    // The unique name :1.42 loses its colon and becomes 1_42, since an object path element may
    // hold only letters, digits and underscores.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPortalPath + QLatin1Char('/') + kind + QLatin1Char('/') + sender + QLatin1Char('/') +
           token;
}

QString ExpectedRequestPath(const QDBusConnection &bus, const QString &token) {
    return HandlePath(bus, QStringLiteral("request"), token);
}

QDBusMessage PropertyGet(const QString &interface, const QString &name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << interface << name;
    return get;
}

QVariant PropertyValue(const QDBusMessage &reply) {
    // An error, an empty reply or a value of another type all end as an invalid QVariant; value(0)
    // tolerates an empty argument list.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// What an error reply to a portal call means; nullopt when the call was taken.
std::optional<PortalAnswer> CallFailure(const QDBusMessage &reply) {
    if (reply.type() != QDBusMessage::ErrorMessage)
        return std::nullopt;
    const QDBusError error(reply);
    if (MeansNoPortal(error))
        return PortalAnswer{PortalAnswer::NoPortal, 2, {}, {}};
    // Silence from the bus is reported like a passed deadline, so callers see one outcome for
    // both.
    if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout)
        return PortalAnswer{PortalAnswer::NoAnswer, 2, {}, {}};
    return PortalAnswer{PortalAnswer::Failed, 2, {}, error.message()};
}

QDBusMessage PortalCall(const QString &interface, const QString &method,
                        const QVariantList &arguments, const QVariantMap &options) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, interface, method);
    // This sets the whole argument list, so the options have to be appended after it; they are the
    // last argument of the call.
    call.setArguments(arguments);
    call << options;
    return call;
}

} // namespace

// Receives the one Response of a request on the thread that waits for it.
class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    // Empty until the signal has come. AskPortal tells an answer from a timeout by this, not by
    // the way the loop ended.
    std::optional<uint> code;
    QVariantMap results;
    QEventLoop loop;

    bool ListenOn(QDBusConnection &bus, const QString &requestPath) {
        return bus.connect(kPortalService, requestPath, kRequest, QStringLiteral("Response"), this,
                           SLOT(Response(uint, QVariantMap)));
    }

public slots:
    void Response(uint response, const QVariantMap &answer) {
        code = response;
        results = answer;
        // Has no effect while the loop is not yet running, which is why AskPortal looks at code
        // before it starts the loop.
        loop.quit();
    }
};

// Qt hands back the existing connection for a name already in use, so the counter is what makes
// each connection separate. bus_ is opened under name_, so name_ has to be initialised first.
OwnBusConnection::OwnBusConnection()
    : name_([] {
          static std::atomic<int> serial{0};
          return QStringLiteral("tessora-portal-%1").arg(serial.fetch_add(1));
      }()),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)) {}

// Only takes the name out of Qt's list; the connection closes when the last QDBusConnection copy
// that refers to it is gone.
OwnBusConnection::~OwnBusConnection() {
    QDBusConnection::disconnectFromBus(name_);
}

// Process number and counter keep tokens apart, as in tessora1234_0 and tessora1234_1. The
// characters used are all allowed in an object path.
QString NewPortalToken() {
    static std::atomic<int> tokens{0};
    return QStringLiteral("tessora%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(tokens.fetch_add(1));
}

// Blocks the calling thread, first in the call and then in a nested event loop that still runs the
// thread's other events. One deadline spans both: of 5000 ms, a call that took 1200 leaves 3800
// for the Response.
PortalAnswer AskPortal(QDBusConnection &bus, const QString &interface, const QString &method,
                       const QVariantList &arguments, QVariantMap options, QDeadlineTimer until) {
    if (!bus.isConnected())
        return {PortalAnswer::NoPortal, 2, {}, {}};
    const QString token = NewPortalToken();
    // Replaces any handle_token the caller supplied, since the path listened on is built from this
    // one.
    options.insert(QStringLiteral("handle_token"), token);
    ResponseWaiter waiter;
    // Listening before asking: the answer may come before the call returns.
    const QString expected = ExpectedRequestPath(bus, token);
    waiter.ListenOn(bus, expected);
    const QDBusMessage reply = bus.call(PortalCall(interface, method, arguments, options),
                                        QDBus::Block, int(until.remainingTime()));
    if (const auto failure = CallFailure(reply))
        return *failure;
    // Portals older than the token convention name the request themselves.
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (!handle.isEmpty() && handle != expected)
        waiter.ListenOn(bus, handle);
    QTimer::singleShot(std::max<qint64>(until.remainingTime(), 0), &waiter.loop, &QEventLoop::quit);
    if (!waiter.code)
        waiter.loop.exec();
    if (!waiter.code)
        return {PortalAnswer::NoAnswer, 2, {}, {}};
    return {PortalAnswer::Answered, *waiter.code, waiter.results, {}};
}

PortalRequest::PortalRequest(QObject *parent) : QObject(parent) {}

// Returns at once; answered is called later from the event loop, at most once. late receives a
// Response that comes after answered has already been told something else, such as a timeout.
void PortalRequest::Ask(const QString &interface, const QString &method,
                        const QVariantList &arguments, QVariantMap options,
                        std::chrono::milliseconds deadline, AnswerHandler answered,
                        AnswerHandler late) {
    answered_ = std::move(answered);
    late_ = std::move(late);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Told from the event loop, as every other answer: the caller's state is complete.
        QTimer::singleShot(0, this, [this] { Tell({PortalAnswer::NoPortal, 2, {}, {}}); });
        return;
    }
    const QString token = NewPortalToken();
    options.insert(QStringLiteral("handle_token"), token);
    const QString expected = ExpectedRequestPath(bus, token);
    // Has to come before the call, because a quick Response may overtake the method's reply.
    Listen(expected);
    // Covers the whole wait, including the time a user takes in a dialog. It is not cancelled by
    // an answer: Tell ignores it when it fires afterwards.
    QTimer::singleShot(deadline, this, [this] { Tell({PortalAnswer::NoAnswer, 2, {}, {}}); });
    auto *watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(PortalCall(interface, method, arguments, options), int(deadline.count())),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, expected] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // Only an error settles the request here. A good reply merely says that the portal took
        // it, and the answer still has to come through Response.
        if (const auto failure = CallFailure(reply)) {
            Tell(*failure);
            return;
        }
        const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (!handle.isEmpty() && handle != expected)
            Listen(handle);
    });
}

// May run twice for one request, with the expected path and the one the portal named; both lead to
// the same slot. Qt drops these connections when this object is destroyed.
void PortalRequest::Listen(const QString &requestPath) {
    QDBusConnection::sessionBus().connect(kPortalService, requestPath, kRequest,
                                          QStringLiteral("Response"), this,
                                          SLOT(Response(uint, QVariantMap)));
}

void PortalRequest::Response(uint response, const QVariantMap &results) {
    const PortalAnswer answer{PortalAnswer::Answered, response, results, {}};
    // Reached when the deadline or an error was told first. The late handler serves one Response
    // and is then cleared, so it must leave this request alive until it returns.
    if (told_) {
        if (late_)
            late_(answer);
        late_ = nullptr;
        return;
    }
    Tell(answer);
}

void PortalRequest::Tell(const PortalAnswer &answer) {
    if (told_)
        return;
    // Set before the handler runs, so a second outcome that arrives during it is ignored.
    told_ = true;
    // The handler may end this request; it is taken out first.
    AnswerHandler answered = std::move(answered_);
    // Nothing of this object is touched after this call, which is what lets the handler delete it.
    answered(answer);
}

// Built from the shared session bus's unique name, so it does not fit objects requested over an
// OwnBusConnection.
QString PortalHandlePath(const QString &kind, const QString &token) {
    return HandlePath(QDBusConnection::sessionBus(), kind, token);
}

// replied runs from the event loop, never before this returns, and not at all if context is
// destroyed first.
void CallPortal(QObject *context, const QDBusMessage &call, std::chrono::milliseconds deadline,
                std::function<void(const QDBusMessage &)> replied) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Without a bus the caller gets an ordinary error reply, so it needs only one way of
        // handling failure.
        const QDBusMessage error = call.createErrorReply(QDBusError::Disconnected, QString());
        QTimer::singleShot(0, context, [replied = std::move(replied), error] { replied(error); });
        return;
    }
    auto *watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call, int(deadline.count())), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, replied = std::move(replied)] {
                         watcher->deleteLater();
                         replied(watcher->reply());
                     });
}

// got receives an invalid QVariant when the property cannot be read, whatever the reason.
void AskPortalProperty(QObject *context, const QString &interface, const QString &name,
                       std::chrono::milliseconds deadline,
                       std::function<void(const QVariant &)> got) {
    CallPortal(context, PropertyGet(interface, name), deadline,
               [got = std::move(got)](const QDBusMessage &reply) { got(PropertyValue(reply)); });
}

// Blocks until the reply or the deadline, for threads that use a connection of their own. No
// connection and an error reply both give an invalid QVariant.
QVariant PortalProperty(QDBusConnection &bus, const QString &interface, const QString &name,
                        QDeadlineTimer until) {
    if (!bus.isConnected())
        return {};
    return PropertyValue(
        bus.call(PropertyGet(interface, name), QDBus::Block, int(until.remainingTime())));
}

#include "PortalRequest.moc"
