// Notifications through the desktop's notification server (org.freedesktop.Notifications on the
// session bus). Nothing is sent while no client owns that name: the bus would otherwise try to
// start a server the user has not chosen, and a desktop without one shows nothing anyway.
#include "platform/Notifications.h"

#include "core/AppTitle.h"
#include "core/AppVersion.h"
#include "core/UserTexts.h"
#include "platform/Shell.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QVariantMap>
#include <functional>
#include <map>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kOpenFolderAction = QStringLiteral("open-folder");

// A folder's name as markup text: "R&D <b>x</b>" is a name, not bold type.
QString EscapedMarkup(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

// Takes the server's id of one notice. A callback given with the call gets the reply in the order
// the bus brings it, so before a click on the notice that follows; a watcher, made only after the
// call has gone out, could hear of the reply after the click.
class NoticeReply final : public QObject {
    Q_OBJECT
public:
    NoticeReply(std::function<void(uint)> onId, QObject *parent)
        : QObject(parent), onId_(std::move(onId)) {}

public slots:
    void Replied(uint id) {
        onId_(id);
        deleteLater();
    }
    void Failed(const QDBusError &) { deleteLater(); }

private:
    std::function<void(uint)> onId_;
};

class FreedesktopNotifications final : public QObject, public Notifications {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(Shell &shell) : shell_(shell) {}

    void AnnounceSaved(const QString &summary, const QString &folder) override {
        if (!Connected())
            return;
        QDBusConnectionInterface *bus = bus_.interface();
        if (!bus || !bus->isServiceRegistered(kService).value())
            return;
        // The body is markup where the server says so: it decides how a path is written.
        const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                                QStringLiteral("GetCapabilities"));
        auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, summary, folder](QDBusPendingCallWatcher *call) {
                    call->deleteLater();
                    const QDBusPendingReply<QStringList> capabilities = *call;
                    Send(summary, folder,
                         !capabilities.isError() &&
                             capabilities.value().contains(QStringLiteral("body-markup")));
                });
    }

private slots:
    void ActionInvoked(uint id, const QString &action) {
        const auto notice = folders_.find(id);
        if (notice == folders_.end() || action != kOpenFolderAction)
            return;
        const QString folder = notice->second;
        folders_.erase(notice);
        if (QFileInfo(folder).isDir())
            shell_.OpenFolder(folder);
    }
    void NotificationClosed(uint id, uint) { folders_.erase(id); }

private:
    void Send(const QString &summary, const QString &folder, bool markup) {
        QStringList actions;
        if (!folder.isEmpty())
            actions = {kOpenFolderAction, UserTexts::NotificationOpenFolder()};
        const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopId}};
        const QString path = QDir::toNativeSeparators(folder);
        QDBusMessage notify =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        notify << kAppTitle << 0u << kDesktopId << summary << (markup ? EscapedMarkup(path) : path)
               << actions << hints << -1;
        auto *reply = new NoticeReply(
            [this, folder](uint id) {
                if (!folder.isEmpty())
                    folders_[id] = folder;
            },
            this);
        if (!bus_.callWithCallback(notify, reply, SLOT(Replied(uint)), SLOT(Failed(QDBusError))))
            reply->deleteLater();
    }

    // The session bus, joined at the first notice; false where there is none.
    bool Connected() {
        if (!joined_) {
            joined_ = true;
            // Start-up made sure that no bus is started for us where the session has none.
            bus_ = QDBusConnection::sessionBus();
            if (bus_.isConnected()) {
                bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                             SLOT(ActionInvoked(uint, QString)));
                bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"),
                             this, SLOT(NotificationClosed(uint, uint)));
            }
        }
        return bus_.isConnected();
    }

    Shell &shell_;
    bool joined_ = false;
    QDBusConnection bus_{QString()};
    // The folder of each notice still on the screen, by the server's id.
    std::map<uint, QString> folders_;
};

} // namespace

std::unique_ptr<Notifications> CreateDesktopNotifications(Shell &shell) {
    return std::make_unique<FreedesktopNotifications>(shell);
}

#include "FreedesktopNotifications.moc"
