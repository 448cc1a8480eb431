#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <thread>

// What the desktop portals (org.freedesktop.portal.*) share: the service on the session bus and
// the request pattern, where a method returns at once and the answer comes later in the Response
// signal of a request object.

inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A bus connection of its own, named uniquely, closed when it ends. A portal session belongs to
// the connection that made it and ends with it.
class OwnBusConnection {
public:
    OwnBusConnection();
    ~OwnBusConnection();
    OwnBusConnection(const OwnBusConnection &) = delete;
    OwnBusConnection &operator=(const OwnBusConnection &) = delete;
    QDBusConnection &bus() { return bus_; }

private:
    QString name_;
    QDBusConnection bus_;
};

struct PortalAnswer {
    enum Kind { Answered, NoPortal, Failed, NoAnswer } kind = NoAnswer;
    // When Answered: 0 success, 1 cancelled by the user, 2 anything else; and the results.
    uint response = 2;
    QVariantMap results;
    QString detail; // the bus's own words, when Failed
    bool Succeeded() const { return kind == Answered && response == 0; }
    bool Cancelled() const { return kind == Answered && response == 1; }
};

// A unique handle_token for a request or session of this process.
QString NewPortalToken();

// Calls method of interface on the portal with arguments followed by options (a handle_token is
// added) and waits until until for the request's Response. Runs a local event loop: only for a
// thread of its own (OnOwnThread), where nothing of the caller runs meanwhile.
PortalAnswer AskPortal(QDBusConnection &bus, const QString &interface, const QString &method,
                       const QVariantList &arguments, QVariantMap options, QDeadlineTimer until);

// The same request for the user interface's thread, which goes on meanwhile: the call and its
// Response go through the thread's event loop on the shared session bus connection. answered
// is called exactly once, from the event loop: with the Response, with the call's failure, or
// with NoAnswer at the deadline. A Response after the deadline goes to late, if given, so that
// what the portal made for the request need not be left lying about.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    using AnswerHandler = std::function<void(const PortalAnswer &)>;
    explicit PortalRequest(QObject *parent);
    void Ask(const QString &interface, const QString &method, const QVariantList &arguments,
             QVariantMap options, std::chrono::milliseconds deadline, AnswerHandler answered,
             AnswerHandler late);

private slots:
    void Response(uint response, const QVariantMap &results);

private:
    void Listen(const QString &requestPath);
    void Tell(const PortalAnswer &answer);

    AnswerHandler answered_;
    AnswerHandler late_;
    bool told_ = false;
};

// Where the portal puts the object of a request or session (kind) named token on the shared
// session bus connection, so that its signals can be heard before the call that makes it.
QString PortalHandlePath(const QString &kind, const QString &token);

// A method call to the portal on the shared session bus connection, answered from the event
// loop: replied gets the reply or the error (one of its own at the deadline). Nothing is called
// once context has ended.
void CallPortal(QObject *context, const QDBusMessage &call, std::chrono::milliseconds deadline,
                std::function<void(const QDBusMessage &)> replied);

// A property of a portal interface, as PortalProperty, asked without waiting: got is called from
// the event loop with it.
void AskPortalProperty(QObject *context, const QString &interface, const QString &name,
                       std::chrono::milliseconds deadline,
                       std::function<void(const QVariant &)> got);

// A property of a portal interface; invalid when no portal offers the interface or property.
QVariant PortalProperty(QDBusConnection &bus, const QString &interface, const QString &name,
                        QDeadlineTimer until);

// The version of a portal interface; 0 when no portal offers the interface.
inline uint PortalInterfaceVersion(QDBusConnection &bus, const QString &interface,
                                   QDeadlineTimer until) {
    return PortalProperty(bus, interface, QStringLiteral("version"), until).toUInt();
}

// Runs work on a thread of its own and waits for it: Qt's bus connections then deliver signals
// to an event loop that runs nothing of the caller's.
template <typename Work> auto OnOwnThread(Work work) {
    decltype(work()) result{};
    std::thread thread([&] { result = work(); });
    thread.join();
    return result;
}
