#pragma once

#include <QString>

class MessageService;

// Wayland sessions give a program no way to read the screen through X11: the program runs there
// as an X11 client of XWayland (its see-through frame needs X11) and reads the screen through the
// desktop portal; where no portal answers, it says what cannot work.

// True when the environment names a Wayland session.
bool InWaylandSession();

// Before the application object exists: in a Wayland session the X11 platform is used, unless
// another non-Wayland platform has been chosen explicitly.
void UseX11PlatformInWaylandSession();

// The notice shown once the frame is up in a Wayland session without a screenshot portal.
QString WaylandSessionNotice();

// Shows the notice, when in a Wayland session, as soon as the bus has said that no portal offers
// screenshots.
void NoticeWaylandSessionOnceRunning(MessageService &messages);
