#pragma once

#include <functional>

// A last action for a process that a library ends with exit() from deep inside the event loop
// instead of letting main return (Qt's X11 plugin does so when the connection to the X server
// breaks). It runs from the exit handlers, so it must not touch the window system. Only one is
// armed at a time; it is disarmed when the object goes, before the normal shutdown.
class AbruptExitAction {
public:
    explicit AbruptExitAction(std::function<void()> action);
    ~AbruptExitAction();
    AbruptExitAction(const AbruptExitAction &) = delete;
    AbruptExitAction &operator=(const AbruptExitAction &) = delete;
};
