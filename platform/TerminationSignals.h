#pragma once

#include <functional>
#include <memory>

// Turns the requests to end that a session or a terminal sends the process (on POSIX: SIGTERM,
// SIGINT, SIGHUP) into a call of onRequest on the event loop's thread, so the program ends as its
// exit button ends it. The default reaction comes back when the object goes.
class TerminationSignals {
public:
    virtual ~TerminationSignals() = default;
};

std::unique_ptr<TerminationSignals> WatchTerminationSignals(std::function<void()> onRequest);

// Whether such a request has come since the process started, for work that runs its own loop of
// events and would otherwise keep the program from ending for as long as it takes (the request
// itself is answered only once control is back in the main loop).
bool TerminationRequested();
