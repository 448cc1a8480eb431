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
