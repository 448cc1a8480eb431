#pragma once

#include "control/Command.h"

#include <QByteArray>
#include <functional>
#include <memory>

// Listens for commands from the user's own processes while the program runs, and answers each
// with what handler returns. Only the user's own processes are answered; any other line than a
// known command is refused.
class ControlServer {
public:
    using Handler = std::function<CommandReply(Command)>;
    virtual ~ControlServer() = default;

    // Starts listening for display (empty: $DISPLAY). None when another copy of the program of
    // this user already listens on that display (it keeps answering; this copy runs as ever), or
    // when no private place can be had (said on the error output).
    static std::unique_ptr<ControlServer> Start(const QByteArray &display, Handler handler);
};
