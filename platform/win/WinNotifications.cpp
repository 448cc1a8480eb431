#include "platform/Notifications.h"

#include "core/Logging.h"

namespace {

// Notices as tray balloons are not built yet: the program says so once instead of pretending to
// have shown one.
class NoNotifications final : public Notifications {
public:
    NoNotifications() {
        qCInfo(lcApp) << "Notifications are not available on Windows yet; saved pictures are "
                         "not announced.";
    }
    void AnnounceSaved(const QString & /*summary*/, const QString & /*folder*/) override {}
};

} // namespace

std::unique_ptr<Notifications> CreateDesktopNotifications(Shell & /*shell*/) {
    return std::make_unique<NoNotifications>();
}
