#pragma once

#include <QString>
#include <chrono>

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

// Long enough for the portal's first start and a permission dialog answered by the user.
inline constexpr std::chrono::milliseconds kPortalScreenshotDeadline{30000};
