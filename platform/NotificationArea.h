#pragma once

// Whether the desktop has a notification area for the tray icon, or may get one while the program
// runs: at login a panel can start after the program, and a panel can be restarted. Where this
// holds, an icon that is shown waits for the area and goes into it once it appears.
bool NotificationAreaMayAppear();
