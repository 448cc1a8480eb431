#pragma once

#include <QString>
#include <chrono>
#include <exception>
#include <functional>

class QObject;

// The desktop portal's Screenshot interface (org.freedesktop.portal.Screenshot) on the session
// bus: the way a program of a Wayland session is given the screen's pixels.

// True when a portal on the session bus offers Screenshot. May start the portal (D-Bus
// activation), which takes a few seconds the first time: not for the user interface's thread.
bool PortalScreenshotAvailable();

// A non-interactive screenshot of the whole layout; returns the local name of the file the
// portal wrote. The exchange runs on a thread of its own with a bus connection of its own, so
// the caller's event loop runs nothing meanwhile (a capture is never entered twice) and waits
// at most deadline. Raises EScreenUnreadable when no portal offers Screenshot, EPlatformError
// when the request was refused, failed or had no answer in time.
QString TakePortalScreenshot(std::chrono::milliseconds deadline);

// The same screenshot asked from the user interface's thread without waiting: answered is
// called from its event loop with the file's name, or with the error TakePortalScreenshot would
// raise. late gets the file of an answer that came after the deadline. The request belongs to
// parent.
void AskPortalScreenshot(QObject *parent, std::chrono::milliseconds deadline,
                         std::function<void(const QString &, std::exception_ptr)> answered,
                         std::function<void(const QString &)> late);

// Long enough for the portal's first start and a permission dialog answered by the user.
inline constexpr std::chrono::milliseconds kPortalScreenshotDeadline{30000};
