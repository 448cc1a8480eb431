#include "platform/portal/PortalScreenshot.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <optional>
#include <thread>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// The portal's answers in its Response signal.
enum PortalResponse : uint { kSuccess = 0, kCancelled = 1 };

struct Outcome {
    enum Kind { Written, NoPortal, Refused, Failed, NoAnswer } kind = NoAnswer;
    QString fileName; // when Written
    QString detail;   // the bus's own words, when Failed
};

// Receives the one Response of a request on the thread that waits for it.
class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    std::optional<uint> code;
    QVariantMap results;
    QEventLoop loop;

public slots:
    void Response(uint response, const QVariantMap &answer) {
        code = response;
        results = answer;
        loop.quit();
    }
};

// A bus connection of its own for each exchange, named uniquely, closed when it ends.
class OwnBusConnection {
public:
    OwnBusConnection()
        : name_(QStringLiteral("tessora-portal-%1").arg(serial_.fetch_add(1))),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)) {}
    ~OwnBusConnection() { QDBusConnection::disconnectFromBus(name_); }
    QDBusConnection &bus() { return bus_; }

private:
    static inline std::atomic<int> serial_{0};
    QString name_;
    QDBusConnection bus_;
};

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

// Runs work on a thread of its own and waits for it: Qt's bus connections then deliver signals
// to an event loop that runs nothing of the caller's.
template <typename Work> auto OnOwnThread(Work work) {
    decltype(work()) result{};
    std::thread thread([&] { result = work(); });
    thread.join();
    return result;
}

// Where the portal will answer: the request object is named after our connection and the token.
QString ExpectedRequestPath(const QDBusConnection &bus, const QString &token) {
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

bool ListenForResponse(QDBusConnection &bus, const QString &requestPath, ResponseWaiter &waiter) {
    return bus.connect(kService, requestPath, kRequest, QStringLiteral("Response"), &waiter,
                       SLOT(Response(uint, QVariantMap)));
}

Outcome Exchange(std::chrono::milliseconds deadline) {
    const QDeadlineTimer until(deadline);
    OwnBusConnection connection;
    QDBusConnection &bus = connection.bus();
    if (!bus.isConnected())
        return {Outcome::NoPortal, {}, {}};
    static std::atomic<int> requests{0};
    const QString token = QStringLiteral("tessora%1_%2")
                              .arg(QCoreApplication::applicationPid())
                              .arg(requests.fetch_add(1));
    ResponseWaiter waiter;
    // Listening before asking: the answer may come before the call returns.
    const QString expected = ExpectedRequestPath(bus, token);
    ListenForResponse(bus, expected, waiter);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kScreenshot, QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), false},
                        {QStringLiteral("modal"), false}};
    const QDBusMessage reply = bus.call(call, QDBus::Block, int(until.remainingTime()));
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QDBusError error(reply);
        if (MeansNoPortal(error))
            return {Outcome::NoPortal, {}, {}};
        if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout)
            return {Outcome::NoAnswer, {}, {}};
        return {Outcome::Failed, {}, error.message()};
    }
    // Portals older than the token convention name the request themselves.
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (!handle.isEmpty() && handle != expected)
        ListenForResponse(bus, handle, waiter);
    QTimer::singleShot(std::max<qint64>(until.remainingTime(), 0), &waiter.loop, &QEventLoop::quit);
    if (!waiter.code)
        waiter.loop.exec();
    if (!waiter.code)
        return {Outcome::NoAnswer, {}, {}};
    if (*waiter.code == kCancelled)
        return {Outcome::Refused, {}, {}};
    const QUrl uri(waiter.results.value(QStringLiteral("uri")).toString());
    if (*waiter.code != kSuccess || !uri.isLocalFile())
        return {Outcome::Failed, {}, uri.toString()};
    return {Outcome::Written, uri.toLocalFile(), {}};
}

} // namespace

bool PortalScreenshotAvailable() {
    return OnOwnThread([] {
        OwnBusConnection connection;
        QDBusConnection &bus = connection.bus();
        if (!bus.isConnected())
            return false;
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << kScreenshot << QStringLiteral("version");
        const QDBusMessage reply =
            bus.call(get, QDBus::Block, int(kPortalScreenshotDeadline.count()));
        return reply.type() == QDBusMessage::ReplyMessage;
    });
}

QString TakePortalScreenshot(std::chrono::milliseconds deadline) {
    const Outcome outcome = OnOwnThread([deadline] { return Exchange(deadline); });
    switch (outcome.kind) {
    case Outcome::Written:
        return outcome.fileName;
    case Outcome::NoPortal:
        throw EScreenUnreadable(UserTexts::ScreenUnderWaylandWithoutPortal());
    case Outcome::Refused:
        throw EPlatformError(UserTexts::PortalScreenshotRefused());
    case Outcome::NoAnswer:
        throw EPlatformError(UserTexts::PortalScreenshotNoAnswer());
    case Outcome::Failed:
        break;
    }
    throw EPlatformError(UserTexts::PortalScreenshotFailed(outcome.detail));
}

#include "PortalScreenshot.moc"
