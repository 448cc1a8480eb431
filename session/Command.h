#pragma once

#include "control/plain/Commands.h"

#include <QString>
#include <functional>

// How the running program answered. text is the saved file's path after a capture, or the
// reason of a failure in the program's own words.
struct CommandReply {
    bool ok = true;
    QString text;
    // Run once the reply has gone out: a failure's message box, the end of the program. The
    // caller is then not kept waiting for the user to confirm a box.
    std::function<void()> afterReply;
    // The reply waits until the program has ended (its settings written).
    bool replyWhenEnded = false;
    // When set, this reply is not the answer: the answer is handed to the function it is given,
    // once, later (a capture that awaits the screen). Other commands are answered meanwhile.
    std::function<void(std::function<void(CommandReply)> answer)> answerLater;

    static CommandReply Done(const QString &text = {}) { return {true, text, {}, false, {}}; }
    static CommandReply Failed(const QString &reason) { return {false, reason, {}, false, {}}; }
};
