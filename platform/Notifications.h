#pragma once

#include <QString>
#include <memory>

class Shell;

// Short notices the desktop shows outside the program's windows. Where the desktop has no
// notification service, nothing is shown and nothing is reported.
class Notifications {
public:
    virtual ~Notifications() = default;
    // A notice whose action opens folder with the shell; an empty folder gives no action.
    virtual void AnnounceSaved(const QString &summary, const QString &folder) = 0;
};

// The desktop's notifications; opening a folder goes through shell, which must outlive them.
std::unique_ptr<Notifications> CreateDesktopNotifications(Shell &shell);
