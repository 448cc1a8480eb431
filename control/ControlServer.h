#pragma once

#include "session/Command.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <string>

// Listens for commands from the user's own processes while the program runs, and answers each
// with what handler returns. Only the user's own processes are answered; any other line than a
// known command is refused.
class ControlServer {
public:
    using Handler = std::function<CommandReply(Command)>;
    virtual ~ControlServer() = default;

    struct Started;
    // Starts listening for display (empty: $DISPLAY).
    static Started Start(const QByteArray &display, Handler handler);
};

struct ControlServer::Started {
    // None when another copy already listens, or when no private place could be had.
    std::unique_ptr<ControlServer> server;
    // Another copy of the program of this user listens on that display; it may end later and
    // leave the place free.
    bool heldByAnotherCopy = false;
    // Why no place could be had, in the user's words (UTF-8); empty otherwise.
    std::string problem;
};
